# Set-up, build and test on a Debian 12 machine. `make run` and `make test` install what is missing:
# `make run` only what the command-line program needs, and builds only that program.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS       ?= $(shell nproc)
EXAMPLE    := examples
# What scripts/install-deps.sh installs (cli, gui, terrain, test, office); targets narrow it down.
NEEDS      ?= cli gui test
# WERROR=ON turns compiler warnings into errors (continuous integration builds so).
WERROR     ?= OFF

.PHONY: deps configure build run test sanitize tsan bench format check clean install-layout gui screenshots package fuzz validate

deps:
	@scripts/install-deps.sh $(NEEDS)

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTE_WERROR=$(WERROR) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) --  --no-print-directory -s

# The bundled example through the command-line program, built alone.
run: NEEDS = cli
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target orvante -- --no-print-directory -s
	$(BUILD)/orvante run $(EXAMPLE)/catchment.txt $(EXAMPLE)/rainfall.txt --output output

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The tests once more, under AddressSanitizer and UndefinedBehaviorSanitizer, but those labelled
# slow (the long benchmark cases, the packages, LibreOffice, the full validation), which
# `make test` runs once.
sanitize: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DORVANTE_SANITIZE=ON > /dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -LE slow

# The ensemble's thread test under ThreadSanitizer: only the engine, the studies and that
# test program are built with it.
tsan: deps
	@cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTE_THREAD_SANITIZE=ON -DORVANTE_BENCHMARKS=OFF > /dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target tests_ensemble_threads -- --no-print-directory -s
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/tests_ensemble_threads

# The libFuzzer targets of fuzz/ (clang, their own build folder), FUZZ_SECONDS on each.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 30
FUZZ_TARGETS := fuzz_catchment fuzz_rainfall fuzz_xls fuzz_xlsx fuzz_ods fuzz_csv fuzz_gnuplot_text \
                fuzz_python
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DORVANTE_FUZZ=ON -DORVANTE_BENCHMARKS=OFF > /dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS) -- --no-print-directory -s
	fuzz/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build
	@test -x $(BUILD)/orvante_bench && $(BUILD)/orvante_bench || echo "no benchmarks built"

# The Debian packages in $(BUILD): orvante, orvante-mpi (the MPI plug-in) and python3-orvante
# (the Python module), each NAME_<version>_amd64.deb
package: NEEDS = cli test
package: configure
	@cmake --build $(BUILD) -j $(JOBS) --target orvante-package-contents -- --no-print-directory -s
	@cd $(BUILD) && cpack

# A ready installation folder for the desktop program: make install-layout DIR=/path/to/folder
install-layout: NEEDS = cli
install-layout: configure
	@test -n "$(DIR)" || { echo "usage: make install-layout DIR=/path/to/folder"; exit 2; }
	@cmake --build $(BUILD) -j $(JOBS) --target orvante-xls2csv orvante -- --no-print-directory -s
	@cmake --install $(BUILD) --component desktop --prefix "$(DIR)"

# The desktop program: a ready installation folder with orvante-gui, started in it.
GUI_DIR ?= $(BUILD)/installation
gui: NEEDS = gui
gui: configure
	@cmake --build $(BUILD) -j $(JOBS) --target orvante-gui -- --no-print-directory -s
	@$(MAKE) --no-print-directory install-layout DIR=$(abspath $(GUI_DIR))
	cd $(GUI_DIR) && ./orvante-gui

# Pictures of the windows for the README (docs/), rendered on Qt's offscreen platform from a
# run of the example catchment in a scratch installation folder.
SHOT_DIR := $(BUILD)/screenshot-installation
screenshots: configure
	@cmake --build $(BUILD) -j $(JOBS) --target orvante-gui orvante-gui-screenshots -- --no-print-directory -s
	@rm -rf $(SHOT_DIR)
	@$(MAKE) --no-print-directory install-layout DIR=$(abspath $(SHOT_DIR))
	cd $(SHOT_DIR) && QT_QPA_PLATFORM=offscreen $(abspath $(BUILD))/orvante-gui-screenshots \
	  $(CURDIR)/docs $(CURDIR)/$(EXAMPLE)/catchment.txt $(CURDIR)/$(EXAMPLE)/rainfall.txt

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

# The habits continuous integration checks before it builds: every C++ file formatted with the
# project's .clang-format, and no Qt header outside the desktop program.
check: deps
	@scripts/check-format.sh
	@scripts/check-qt-includes.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)

# The validation report: docs/validation.md and its figures from the whole validation suite
# (validation/validate.py), then the README's example summary and outlet graph. Fails when a
# measure leaves its tolerance (the report is written all the same).
validate: NEEDS = cli
validate: configure
	@cmake --build $(BUILD) -j $(JOBS) --target orvante -- --no-print-directory -s
	scripts/regenerate-example-figures.sh $(BUILD)/orvante
	python3 validation/validate.py --orvante $(BUILD)/orvante --suite full --report docs --check
