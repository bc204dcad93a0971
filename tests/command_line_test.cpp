// SPDX-License-Identifier: MIT
#include "cli/flags.h"
#include "tests/capture.h"
#include "tests/expected_texts.h"
#include "tests/fake_hidapi.h"
#include "tests/test_name.h"

#include <gtest/gtest.h>

namespace {

using expected::failure;
using expected::Help;
const std::string& Listing = expected::EmptyListing;

const std::string LibraryDown =
    "Error: cannot initialise the HID library (run with LIBUSB_DEBUG=3 to see why)\n";

struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
    /// The HID library cannot start.
    bool libraryDown = false;
};

const Case Cases[] = {
    {"no arguments list the devices", {}, Listing, "", 0},
    {"positional words are ignored", {"foo", "bar"}, Listing, "", 0},
    {"help is a word, not a subcommand", {"help"}, Listing, "", 0},
    {"a lone dash is positional", {"-", "-"}, Listing, "", 0},
    {"an empty argument is positional", {""}, Listing, "", 0},
    {"after a double dash everything is positional", {"--", "--help", "-x"}, Listing, "", 0},
    {"double dashes repeated", {"--", "--", "--"}, Listing, "", 0},
    {"a double dash with nothing after it", {"--"}, Listing, "", 0},
    {"short help", {"-h"}, Help, "", 0},
    {"long help", {"--help"}, Help, "", 0},
    {"help before positionals", {"--help", "foo"}, Help, "", 0},
    {"help after positionals", {"foo", "bar", "-h"}, Help, "", 0},
    {"help given twice in one token", {"-hh"}, Help, "", 0},
    {"help set true by value", {"--help=true"}, Help, "", 0},
    {"help set by a value on the letter", {"-h=1"}, Help, "", 0},
    {"help set false by value", {"--help=false"}, Listing, "", 0},
    {"help set false after set true", {"-h", "--help=F"}, Listing, "", 0},
    {"a value on the last of several letters", {"-hh=0"}, Listing, "", 0},
    {"an empty value on the letter is a letter of its own",
     {"-h="},
     "",
     failure("unknown shorthand flag: '=' in -h="),
     1},
    {"unknown long flag", {"--verbose"}, "", failure("unknown flag: --verbose"), 1},
    {"unknown long flag with a value", {"--verbose=3"}, "", failure("unknown flag: --verbose"), 1},
    {"no abbreviations", {"--he"}, "", failure("unknown flag: --he"), 1},
    {"no longer names that begin with help",
     {"--helpful"},
     "",
     failure("unknown flag: --helpful"),
     1},
    {"an unknown name that is not UTF-8",
     {"--\xff\xfe=1"},
     "",
     failure("unknown flag: --\xff\xfe"),
     1},
    {"an unknown name is echoed as typed, escapes too",
     {"--\x1b[2J\nx"},
     "",
     failure("unknown flag: --\x1b[2J\nx"),
     1},
    {"unknown letter", {"-x"}, "", failure("unknown shorthand flag: 'x' in -x"), 1},
    {"unknown letter before help", {"-xh"}, "", failure("unknown shorthand flag: 'x' in -xh"), 1},
    {"unknown letter after help", {"-hx"}, "", failure("unknown shorthand flag: 'x' in -hx"), 1},
    {"a quote as the letter", {"-'"}, "", failure("unknown shorthand flag: '\\'' in -'"), 1},
    {"a letter past ASCII", {"-é"}, "", failure("unknown shorthand flag: 'é' in -é"), 1},
    {"a byte that is not UTF-8 as the letter",
     {"-\xff"},
     "",
     failure("unknown shorthand flag: '\\xff' in -\xff"),
     1},
    {"three dashes", {"---x"}, "", failure("bad flag syntax: ---x"), 1},
    {"a long flag without a name", {"--=true"}, "", failure("bad flag syntax: --=true"), 1},
    {"help with a word for a value",
     {"--help=yes"},
     "",
     failure("invalid argument \"yes\" for \"-h, --help\" flag: not a boolean"),
     1},
    {"help with an empty value",
     {"--help="},
     "",
     failure("invalid argument \"\" for \"-h, --help\" flag: not a boolean"),
     1},
    {"a value is all after the first equals sign, on the long name",
     {"--help==1"},
     "",
     failure("invalid argument \"=1\" for \"-h, --help\" flag: not a boolean"),
     1},
    {"a value is all after the first equals sign, on the letter",
     {"-h==1"},
     "",
     failure("invalid argument \"=1\" for \"-h, --help\" flag: not a boolean"),
     1},
    {"help with a single-letter value",
     {"--help=y"},
     "",
     failure("invalid argument \"y\" for \"-h, --help\" flag: not a boolean"),
     1},
    {"help with controls, quotes and bad UTF-8 in its value",
     {"--help=\x1b[2J\"\\\t\n\x7f\xc3(\xc2\x9b"},
     "",
     failure("invalid argument \"\\x1b[2J\\\"\\\\\\t\\n\\x7f\\xc3(\\u009b\" for \"-h, --help\" "
             "flag: not a boolean"),
     1},
    {"an error after help wins", {"-h", "--verbose"}, "", failure("unknown flag: --verbose"), 1},
    {"an error before help wins", {"--verbose", "-h"}, "", failure("unknown flag: --verbose"), 1},
    {"a library that cannot start is no empty bus", {}, "", LibraryDown, 1, true},
    {"help needs no library", {"-h"}, Help, "", 0, true},
    {"a bad flag is found before the library",
     {"-x"},
     "",
     failure("unknown shorthand flag: 'x' in -x"),
     1,
     true},
};

void PrintTo(const Case& row, std::ostream* os) {
    *os << row.what;
}

class CommandLine : public testing::TestWithParam<Case> {};

TEST_P(CommandLine, WritesExactlyTheContractedStreams) {
    fakehid::install({});
    const Case& row = GetParam();
    if (row.libraryDown)
        fakehid::failInitialisation();
    const Captured run = runVornik(row.args);
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.status, row.status);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLine, testing::ValuesIn(Cases), NamedByWhat);

TEST(CommandLine, HelpDoesNotTouchTheHidLibrary) {
    fakehid::install({});
    runVornik({"--help"});
    runVornik({"--verbose"});
    EXPECT_EQ(fakehid::enumerations(), 0);
    runVornik({});
    EXPECT_EQ(fakehid::enumerations(), 1);
}

// The help flag's value is read as Go's strconv.ParseBool reads it, and by no
// other spelling.
TEST(CommandLine, EveryBooleanSpellingSetsHelp) {
    fakehid::install({});
    for (const char* truth : {"1", "t", "T", "TRUE", "true", "True"})
        EXPECT_EQ(runVornik({std::string("--help=") + truth}).out, Help) << truth;
    for (const char* falsehood : {"0", "f", "F", "FALSE", "false", "False"})
        EXPECT_EQ(runVornik({std::string("-h=") + falsehood}).out, Listing) << falsehood;
    for (const char* other : {"yes", "tRUE", "1 ", "00"})
        EXPECT_EQ(runVornik({std::string("--help=") + other}).status, 1) << other;
}

// vornik ignores its positional arguments, so only the parser itself shows
// which words are handed to the run action.
TEST(ParseFlags, HandsOnEveryPositionalInOrder) {
    const std::vector<std::string_view> args{"-", "foo", "-h", "", "--", "-x", "--help"};
    cli::ParsedLine parsed;
    EXPECT_FALSE(cli::parseFlags(args, parsed).has_value());
    EXPECT_TRUE(parsed.help);
    EXPECT_EQ(parsed.positionals, (std::vector<std::string_view>{"-", "foo", "", "-x", "--help"}));
}

TEST(CommandLine, HugeAndManyArgumentsAreHandledWhole) {
    fakehid::install({});
    const std::string huge(1 << 20, 'a');
    EXPECT_EQ(runVornik({huge}).out, Listing);
    EXPECT_EQ(runVornik({"--" + huge}).err, failure("unknown flag: --" + huge));
    EXPECT_EQ(runVornik(std::vector<std::string>(10000, "word")).out, Listing);
    std::vector<std::string> many(10000, "word");
    many.push_back("-h");
    EXPECT_EQ(runVornik(many).out, Help);
}

} // namespace
