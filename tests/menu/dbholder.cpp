// Test helper: another program of the suite with the database open.
// menu_dbholder <database>: opens it as every program does, prints "open" and
// keeps it open until its standard input is closed.
#include "database.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    try {
        auto db = qm::Database::open(QString::fromLocal8Bit(argv[1]));
        std::fputs("open\n", stdout);
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) {}
    } catch (const qm::DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}
