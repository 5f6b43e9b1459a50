# Quillmark: `make run` builds and starts the suite from run/; `make test` runs
# every test headless; `make bench` prints the benchmark figures; `make
# package` makes the Debian package.
BUILD ?= build
JOBS ?= $(shell nproc)
RUNDIR ?= run

.PHONY: all deps build run test bench fuzz package clean

all: build

deps:
	@sh tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# Lays out the working folder: programs, report templates, help file, and a
# demo database only when none is there yet.
run: build
	sh tools/layout-run.sh $(BUILD) $(RUNDIR)
	cd $(RUNDIR) && if [ -x ./quillmark ]; then ./quillmark; else ./buydesk; fi

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The Debian package, quillmark_<version>_<arch>.deb, here in the top folder.
package: build
	cd $(BUILD) && cpack -G DEB
	cp -f $(BUILD)/quillmark_*.deb .

bench: build
	cmake --build $(BUILD) --target run_benches

fuzz:
	sh tools/install-deps.sh clang libclang-rt-14-dev
	sh tools/fuzz.sh

clean:
	rm -rf $(BUILD)
