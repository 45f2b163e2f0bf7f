/*
 * Runs the project's make goals and scripts as child processes and judges them by exit status,
 * printed text and the files they leave. Bad input must leave an earlier build as it was, equal
 * kernels must give equal outputs wherever they are built, and a boot must end without help.
 * Outputs are compared as maps from file name to content, so the order in which a directory is
 * listed does not matter.
 */
#include <unistd.h>

#include <algorithm>

#include "tests/image/support.h"

namespace fs = std::filesystem;

namespace {

// Two results are equal when both names and bytes match, so a file that was added or removed shows
// up as well as a changed one.
std::map<std::string, Bytes> contents_of(const std::string& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename()] = read_file(entry.path());
    }
    return files;
}

// Root reads any file, unless it gives up that right.
Result run_unprivileged(std::vector<std::string> command) {
    // On exec, root regains what its bounding and inheritable sets hold, so both must lose the two
    // rights before make starts.
    if (geteuid() == 0) {
        command.insert(command.begin(), {"setpriv", "--inh-caps=-all",
                                         "--bounding-set=-dac_override,-dac_read_search"});
    }
    return run(command);
}

TEST(Commands, BadInputGetsOneMessageAndChangesNothing) {
    const Folder folder;
    const std::string out = folder / "out";
    const std::string good = folder.add("good", {1, 2, 3});
    ASSERT_EQ(run({"make", "image", "KERNEL=" + good, "OUT=" + out}).status, 0);
    const auto before = contents_of(out);
    // The longest payload that still fits: the image may take 0x01F7F000 bytes from the link base,
    // and the payload begins at payload_start. The case "long" is one byte above it.
    const size_t room =
        0x82000000 + 0x01F7F000 - ElfFile(out + "/loader.debug.elf").symbol("payload_start");
    const std::string locked = folder.add("locked", {1});
    fs::permissions(locked, fs::perms::none);

    // The entries are built from top to bottom, so the file "large" made for image already exists
    // when link gets the same path. Its 33550337 bytes are one more than fit between 0x80001000
    // and 0x82000000.
    const struct {
        std::string goal;
        std::string path;
        std::string message;
    } cases[] = {
        {"image", "", "KERNEL=file"},
        {"image", folder / "missing", "No such file"},
        {"image", locked, "Permission denied"},
        {"image", folder.path(), "is a folder"},
        {"image", "/dev/zero", "not a regular file"},
        {"image", folder.add("empty", {}), "is empty"},
        {"image", folder.add("large", Bytes(0x01FFF001)),
         "33550337 bytes, above the limit of 33550336"},
        {"image", out + "/loader.elf", cross("objcopy -O binary")},
        {"link", folder / "missing", "No such file"},
        {"link", folder.add("short", Bytes(12)), "shorter than the 13-byte"},
        {"link", folder.add("long", Bytes(room + 1)), "would overlap itself"},
        {"link", folder / "large", "would overlap itself"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.goal + " " + test.path);
        const Result result = run_unprivileged(
            {"make", test.goal, (test.goal == "image" ? "KERNEL=" : "PAYLOAD=") + test.path,
             "OUT=" + out});
        EXPECT_NE(result.status, 0);
        // make adds its own line after the command's message, and only the text before it is
        // counted. Without that line, find gives npos and the whole text is kept.
        const std::string message = result.errors.substr(0, result.errors.find("make: ***"));
        EXPECT_EQ(std::ranges::count(message, '\n'), 1) << message;
        EXPECT_TRUE(message.starts_with(test.path)) << message;
        EXPECT_TRUE(contains(message, test.message));
        EXPECT_TRUE(contents_of(out) == before);
    }
}

TEST(Commands, TheOutputsDependOnTheKernelsBytesAlone) {
    const Folder folder;
    const Bytes kernel = sample_data(5000);
    ASSERT_EQ(
        run({"make", "image", "KERNEL=" + folder.add("plain", kernel), "OUT=" + folder / "first"})
            .status,
        0);

    // Another checkout and hostile names. The kernel is older than the outputs that it must
    // replace.
    const std::string checkout = folder / "another checkout";
    fs::create_directory(checkout);
    for (const char* part : {"Makefile", "scripts", "start", "loader", "console", "image"}) {
        fs::copy(part, checkout + "/" + part, fs::copy_options::recursive);
    }
    // If make or a shell expanded this name, touch would leave a file x in the checkout, which -C
    // makes the working folder.
    const std::string name = "-a 'b\" $(shell touch x) `touch x`;touch x;#*\\,$HOME";
    const std::string older = checkout + "/" + name + ".bin";
    write_file(older, kernel);
    // A rule that went by time alone would keep the outputs made from "other", as this kernel is a
    // day older.
    fs::last_write_time(older, fs::last_write_time(older) - std::chrono::hours(24));
    // Both passes write to the same folder, so the second must replace what the first built. Its
    // path is relative and resolves in the checkout.
    for (const std::string& path : {folder.add("other", {1}), name + ".bin"}) {
        const Result result =
            run({"make", "-C", checkout, "image", "KERNEL=" + path, "OUT=" + name});
        ASSERT_EQ(result.status, 0) << result.errors;
    }

    EXPECT_FALSE(fs::exists(checkout + "/x"));
    const auto outputs = contents_of(checkout + "/" + name);
    EXPECT_EQ(outputs.size(), 3U);
    EXPECT_TRUE(outputs == contents_of(folder / "first"));
}

TEST(Commands, BootEndsByItselfAndSaysWhy) {
    const struct {
        // Little-endian machine code. The bytes FF FF 00 10 are the word 0x1000FFFF, a branch by
        // -1 word counted from 0x80001004, so back to 0x80001000; the zeros fill its delay slot.
        Bytes kernel;
        const char* output;
    } cases[] = {
        {{}, "Sample kernel: a0=00000001 a1=80000800 a2=00000000 a3=00000000\n\r"},
        {{0xFF, 0xFF, 0x00, 0x10, 0, 0, 0, 0}, "endless loop at 0x80001000"},  // b .
        {{0x0D, 0x00, 0x00, 0x00}, "raised an exception"},                     // break
        {{0x20, 0x00, 0x00, 0x42}, "waits for an interrupt"},                  // wait
    };
    const Folder folder;
    for (const auto& test : cases) {
        const std::string kernel = test.kernel.empty() ? "" : folder.add("kernel", test.kernel);
        const Result result = run({"make", "boot", "KERNEL=" + kernel, "OUT=" + folder.path()});
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_TRUE(contains(result.output, good_boot));
        EXPECT_TRUE(contains(result.output, test.output));
    }

    // Properties 225 are one above the largest valid value, 4 * 45 + 4 * 9 + 8 = 224, so the
    // loader halts before any kernel runs.
    const Image halting = Image::of_payload(with_header(225, 0, {}));
    const Result result = run({"build/host/boot", halting.path("loader.elf")});
    EXPECT_NE(result.status, 0);
    EXPECT_TRUE(contains(result.errors, "never entered"));
}

TEST(Commands, WithoutAptTheMissingPackagesAreListed) {
    // run puts env in front, so the leading assignments become the script's environment. bash
    // needs its full path, as this PATH finds nothing.
    const Result result = run({"PATH=/nowhere", "CXX=g++", "CROSS_COMPILE=mipsel-linux-gnu-",
                               "/bin/bash", "scripts/packages.sh", "boot"});
    EXPECT_NE(result.status, 0);
    EXPECT_TRUE(contains(result.errors, "g++-mipsel-linux-gnu liblzma-dev libunicorn-dev\n"));
}

}  // namespace
