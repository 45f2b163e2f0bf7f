define HELP
make image KERNEL=file [OUT=dir]   pack a raw kernel: loader.elf, loader.bin, loader.debug.elf
make link PAYLOAD=file [OUT=dir]   the same from a ready-made LZMA-alone payload
make boot [KERNEL=file] [OUT=dir]  pack a kernel, or the sample one, and boot it under emulation
make test                          run the tests
make test-linux                    build an MT7621 Linux kernel, pack it and boot it
make bench [KERNEL=file]           count our decoder's instructions against the LZMA SDK's
make lint                          check the formatting and run clang-tidy
make format                        format the sources
make clean                         remove build/
make                               compile the loader and the packer

OUT defaults to build, and CROSS_COMPILE to mipsel-linux-gnu-. V=1 shows the commands, and WERROR=1
makes warnings errors. A goal installs the Debian packages that it needs and this machine lacks.
endef

BUILD := build
OUT ?= $(BUILD)
CROSS_COMPILE ?= mipsel-linux-gnu-
export CROSS_COMPILE

# A path may hold any character. So make never expands these, and recipes take them from the
# environment, as "$$KERNEL", and never as text.
override KERNEL := $(value KERNEL)
override PAYLOAD := $(value PAYLOAD)
override OUT := $(if $(filter file,$(origin OUT)),$(OUT),$(value OUT))
export KERNEL PAYLOAD OUT
MAKEOVERRIDES :=

# Under another make, that one decides how many jobs run.
MAKEFLAGS += --no-builtin-rules $(if $(filter 0,$(MAKELEVEL)),-j$(shell nproc))
.DELETE_ON_ERROR:
.PHONY: all image link boot test test-linux bench lint format-check format clean help packages FORCE

# Several goals on one command line are meant in their order.
ifneq ($(word 2,$(MAKECMDGOALS)),)
.NOTPARALLEL:
endif

# Begins a recipe line: $(call step,LABEL) prints one short line in place of the command.
ifeq ($(V),1)
step =
Q =
else
step = @printf '  %-7s %s\n' $1 $(or $2,$@);
Q = @
endif

# ---- Flags ----

COMMON_FLAGS := -I. -g -ffile-prefix-map="$$PWD"=.
WARNINGS := -Wall -Wextra -Wconversion -Wshadow -Wno-missing-field-initializers \
	$(if $(filter 1,$(WERROR)),-Werror)
LANGUAGE := -std=c++20 $(WARNINGS)

# There is no FPU, no global pointer, no C library and nothing to unwind with. The architecture
# deprecates branch-likely instructions.
MIPS_FLAGS := -EL -march=mips32r2 -mabi=32 -msoft-float -mno-branch-likely -mno-abicalls -fno-pic -G0 \
	-ffreestanding -fno-stack-protector -fno-asynchronous-unwind-tables -I$(BUILD)/mips/include
MIPS_LANGUAGE := $(LANGUAGE) -fno-exceptions -fno-rtti
# The link script places each variable by name, and the string region holds whole texts and no tables.
MIPS_LAYOUT := -ffunction-sections -fdata-sections -fno-merge-constants -fno-jump-tables \
	-fno-tree-switch-conversion
# The decoder executes 2.7% more instructions with -O2, and 0.4% more with code hoisting.
MIPS_SPEED := -Os -fno-code-hoisting

HOST_FLAGS := -O2
SANITIZED_FLAGS := -O1 -fsanitize=address,undefined -fno-sanitize-recover=all -D_GLIBCXX_ASSERTIONS

SDK := /usr/include/lzma
# Its best setting: it is slower with -O2, with -O3 and with 16-bit cells.
SDK_DECODER_FLAGS := -Os -D_LZMA_PROB32

# ---- What is made of what ----

objects = $(patsubst %,$(BUILD)/$1/%.o,$(basename $2))

DECODER := loader/lzma_decoder.cpp
CONSOLE := $(wildcard console/*.cpp)
LOADER := start/startup.S $(wildcard loader/*.cpp) $(CONSOLE)
FILES := image/files.cpp image/elf_file.cpp
BOARD := board/board.cpp board/first_stage.cpp $(FILES)

LOADER_OBJECTS := $(call objects,mips,$(LOADER))
SDK_LOADER_OBJECTS := $(call objects,mips,$(filter-out $(DECODER),$(LOADER)) bench/sdk_decoder.cpp \
	sdk/LzmaDec.c)
LINK_SCRIPT := $(BUILD)/mips/image/loader.ld
SAMPLE_KERNEL := $(BUILD)/sample_kernel.bin
LINUX_KERNEL := $(BUILD)/linux/kernel.bin

PACK := $(BUILD)/host/pack
BOOT := $(BUILD)/host/boot
BENCH := $(BUILD)/host/benchmark
HOST_TESTS := $(BUILD)/sanitized/host_tests
IMAGE_TESTS := $(BUILD)/host/image_tests
LINUX_TEST := $(BUILD)/host/linux_test

IMAGE_TOOLS := $(PACK) $(LINK_SCRIPT) $(LOADER_OBJECTS)

all: $(IMAGE_TOOLS)

$(PACK): $(call objects,host,image/pack.cpp image/compress.cpp image/boot_image_file.cpp \
	$(FILES) $(DECODER))
$(BOOT): $(call objects,host,board/boot.cpp $(BOARD))
$(BENCH): $(call objects,host,bench/bench.cpp $(BOARD))
$(HOST_TESTS): $(call objects,sanitized,$(wildcard tests/host/*.cpp) tests/streams.cpp $(DECODER) \
	$(filter-out console/hardware.cpp,$(CONSOLE)) image/compress.cpp) \
	$(call objects,host,sdk/LzmaEnc.c sdk/LzFind.c)
$(IMAGE_TESTS): $(call objects,host,$(wildcard tests/image/*.cpp) tests/streams.cpp $(BOARD) \
	sdk/LzmaEnc.c sdk/LzFind.c)
$(LINUX_TEST): $(call objects,host,tests/linux/linux_test.cpp $(BOARD))

$(PACK): LIBRARIES := -llzma
$(BOOT) $(BENCH): LIBRARIES := -lunicorn
$(HOST_TESTS): LIBRARIES := $(SANITIZED_FLAGS) -lgtest_main -lgtest -llzma
$(IMAGE_TESTS): LIBRARIES := -lgtest_main -lgtest -llzma -lunicorn
$(LINUX_TEST): LIBRARIES := -lgtest_main -lgtest -lunicorn

# ---- Goals ----

# $(call make_image,kernel|payload,FILE,OUT[,OBJECTS]). It runs every time: a file's age does not
# tell whether it is the one that was packed last.
make_image = $(Q)image/make-image.sh $(PACK) $(LINK_SCRIPT) $1 $2 $3 $(or $4,$(LOADER_OBJECTS))

image: $(IMAGE_TOOLS)
	$(call make_image,kernel,"$$KERNEL","$$OUT")

link: $(IMAGE_TOOLS)
	$(call make_image,payload,"$$PAYLOAD","$$OUT")

boot: $(IMAGE_TOOLS) $(BOOT) $(if $(KERNEL),,$(SAMPLE_KERNEL))
	$(if $(PAYLOAD),$(error make boot takes no PAYLOAD; run make link, then $(BOOT) OUT/loader.elf))
	$(call make_image,kernel,"$${KERNEL:-$(SAMPLE_KERNEL)}","$$OUT")
	$(Q)$(BOOT) "$$OUT/loader.elf"

test: $(HOST_TESTS) $(IMAGE_TESTS) $(IMAGE_TOOLS) $(BOOT) $(SAMPLE_KERNEL)
	$(Q)$(HOST_TESTS)
	$(Q)$(IMAGE_TESTS)

test-linux: $(IMAGE_TOOLS) $(LINUX_TEST) $(LINUX_KERNEL)
	$(call make_image,kernel,$(LINUX_KERNEL),$(BUILD)/linux)
	$(Q)$(LINUX_TEST)

BENCH_KERNEL = "$${KERNEL:-$(LINUX_KERNEL)}"
bench: $(IMAGE_TOOLS) $(SDK_LOADER_OBJECTS) $(BENCH) $(if $(KERNEL),,$(LINUX_KERNEL))
	$(call make_image,kernel,$(BENCH_KERNEL),"$$OUT/bench/ours")
	$(call make_image,kernel,$(BENCH_KERNEL),"$$OUT/bench/sdk",$(SDK_LOADER_OBJECTS))
	$(Q)$(BENCH) $(BENCH_KERNEL) "$$OUT/bench/ours" "$$OUT/bench/sdk"

clean:
	$(call step,CLEAN,$(BUILD)) rm -rf $(BUILD)

help:
	@: $(info $(HELP))

packages:
	$(Q)scripts/packages.sh $(MAKECMDGOALS)

# ---- For the board ----

# Changes only when CROSS_COMPILE does, and then has everything compiled again.
TOOLCHAIN := $(BUILD)/mips/toolchain
$(TOOLCHAIN): FORCE | packages
	@mkdir -p $(@D); echo "$$CROSS_COMPILE" | cmp -s - $@ || echo "$$CROSS_COMPILE" >$@

# The toolchain's headers ask for this list of what a soft-float C library lacks. We use none.
SOFT_FLOAT_STUBS := $(BUILD)/mips/include/gnu/stubs-o32_soft.h
$(SOFT_FLOAT_STUBS):
	@mkdir -p $(@D); touch $@

MIPS_BASE := Makefile $(TOOLCHAIN) $(SOFT_FLOAT_STUBS)
MIPS_GCC = mkdir -p $(@D); $(CROSS_COMPILE)g++ $(COMMON_FLAGS) $(MIPS_FLAGS)
TRACK = -MMD -MP -MT $@ -MF $@.d

$(BUILD)/mips/%.o: %.cpp $(MIPS_BASE)
	$(call step,MIPS,$<) $(MIPS_GCC) $(MIPS_LANGUAGE) $(MIPS_LAYOUT) $(MIPS_SPEED) $(TRACK) -c $< -o $@

$(BUILD)/mips/%.o: %.S $(MIPS_BASE)
	$(call step,MIPS,$<) $(MIPS_GCC) -Wa,--fatal-warnings $(TRACK) -c $< -o $@

$(BUILD)/mips/%.ld: %.ld $(MIPS_BASE)
	$(call step,CPP,$<) $(MIPS_GCC) -E -P -undef -x assembler-with-cpp $(TRACK) $< -o $@

$(BUILD)/mips/sdk/%.o: $(MIPS_BASE)
	$(call step,MIPS,$(SDK)/$*.c) $(MIPS_GCC) $(SDK_DECODER_FLAGS) -xc -c $(SDK)/$*.c -o $@

$(SAMPLE_KERNEL): $(BUILD)/mips/board/sample_kernel/kernel.ld \
		$(call objects,mips,$(wildcard board/sample_kernel/*.S board/sample_kernel/*.cpp) $(CONSOLE))
	$(call step,LINK) $(CROSS_COMPILE)ld -EL -T $^ -o $(@:.bin=.elf)
	$(Q)$(CROSS_COMPILE)objcopy -O binary $(@:.bin=.elf) $@

$(LINUX_KERNEL): tests/linux/build-kernel.sh tests/linux/mt7621.config | packages
	$(Q)scripts/packages.sh linux && mkdir -p $(@D)
	$(call step,LINUX,'$@ (this takes a few minutes)') $^ $@

# ---- For the host ----

HOST_GCC = mkdir -p $(@D); $(CXX) $(COMMON_FLAGS)

$(BUILD)/host/%.o: %.cpp Makefile | packages
	$(call step,HOST,$<) $(HOST_GCC) $(LANGUAGE) $(HOST_FLAGS) $(TRACK) -c $< -o $@

$(BUILD)/sanitized/%.o: %.cpp Makefile | packages
	$(call step,ASAN,$<) $(HOST_GCC) $(LANGUAGE) $(SANITIZED_FLAGS) $(TRACK) -c $< -o $@

# _7ZIP_ST leaves out the encoder's threads, whose sources are not packaged.
$(BUILD)/host/sdk/%.o: Makefile | packages
	$(call step,HOST,$(SDK)/$*.c) $(HOST_GCC) $(HOST_FLAGS) -D_7ZIP_ST -xc -c $(SDK)/$*.c -o $@

$(PACK) $(BOOT) $(BENCH) $(HOST_TESTS) $(IMAGE_TESTS) $(LINUX_TEST):
	$(call step,LINK) $(CXX) $^ $(LIBRARIES) -o $@

-include $(wildcard $(BUILD)/*/*/*.d $(BUILD)/*/*/*/*.d)

# ---- Formatting and lint ----

SOURCES := $(filter-out $(BUILD)/%,$(wildcard */*.cpp */*.h */*/*.cpp */*/*.h))
MIPS_SOURCES := $(filter %.cpp,$(LOADER)) board/sample_kernel/main.cpp bench/sdk_decoder.cpp
TIDY := $(addprefix tidy/,$(filter %.cpp,$(SOURCES)))
.PHONY: $(TIDY)

lint: format-check $(TIDY)

format-check: | packages
	$(call step,FORMAT,check) clang-format --dry-run --Werror $(SOURCES)

format: | packages
	$(call step,FORMAT,sources) clang-format -i $(SOURCES)

$(addprefix tidy/,$(MIPS_SOURCES)): TIDY_FLAGS := --target=mipsel-linux-gnu -Qunused-arguments \
	$(MIPS_FLAGS)
$(TIDY): tidy/%: $(SOFT_FLOAT_STUBS) | packages
	$(call step,TIDY,$*) clang-tidy --quiet $* -- -I. -std=c++20 -fno-caret-diagnostics $(TIDY_FLAGS)
