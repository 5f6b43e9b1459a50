# The Debian package of the suite, made by `make package` (cpack -G DEB):
# quillmark_<version>_<arch>.deb, installing under /usr with the rules of
# tools/desktop/CMakeLists.txt. Its dependencies come from the libraries the
# programs link (dpkg-shlibdeps): the programs reach SQLite and the server's
# client library directly, so no plug-in loaded at run time is needed.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quillmark developers")
set(CPACK_PACKAGE_CONTACT "Quillmark developers <quillmark@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "order tracking for a small trading business")
set(CPACK_PACKAGE_DESCRIPTION
  "Quillmark keeps one company's vendors, customers, item categories and\n\
inventory items, with purchase orders, requests for quote, customer quotes\n\
and invoiced sales. It prints order documents, summaries and master lists,\n\
rebuilds stock figures from the orders, purges old orders and compacts the\n\
database. A main menu starts its window programs, which all work on one\n\
SQLite database file or on one PostgreSQL server database.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillmark.example.org/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Only the suite's own files: the build's other targets (tests, benchmarks)
# have no install rules. Installing and packaging take the programs as built
# (`make package` builds first) rather than building every target again, so
# a package is made from the programs alone.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
