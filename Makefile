# The front door. Each target installs the packages that it lacks, builds what it needs and runs it.

JOBS ?= $(shell nproc)
SOURCES = $(shell find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)

install = scripts/install-packages $(1)
configure = cmake --preset $(1) --log-level=WARNING >/dev/null
build = $(call configure,$(1)) && cmake --build --preset $(1) -j $(JOBS) $(if $(2),--target $(2))

.NOTPARALLEL:
.PHONY: run test check bench format clean

run:
	@$(call install,build)
	@$(call build,release,tessu_gallery)
	@build/release/bin/tessu_gallery out

test:
	@$(call install,build clang)
	@$(call build,sanitize)
	@ctest --preset sanitize -j $(JOBS)

check:
	@$(call install,build clang lint arm bench)
	@clang-format --dry-run --Werror $(SOURCES)
	@$(call configure,sanitize)
	@run-clang-tidy -quiet -p build/sanitize -j $(JOBS) >build/clang-tidy.log 2>&1 || \
	  { grep -A4 -E '(error|warning):' build/clang-tidy.log; exit 1; }
	@$(call build,arm)
	@ctest --preset arm -j $(JOBS)

bench:
	@$(call install,build bench)
	@$(call build,release,tessu_bench)
	@build/release/bench/tessu_bench

format:
	@$(call install,lint)
	@clang-format -i $(SOURCES)

clean:
	rm -rf build out
