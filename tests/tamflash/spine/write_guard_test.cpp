// The check before writing: a device whose start-up INQUIRY lacks the family's model tag is asked
// about before any command that writes, and without "Y" nothing that writes is sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "spine_harness.h"

namespace {

using spinetest::SpineRun;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const char* const kFound =
    "\nNot a drive of this controller family (Vendor Name = QEMU, Product Name = QEMU HARDDISK).";
const char* const kQuestion = "\nSend commands that write to it anyway (Y/N)?";

// True when a request carries data to the device or is one of the controller's writing commands.
bool AnyWriteSent(const SpineRun& run) {
    return std::any_of(run.fake->sent.begin(), run.fake->sent.end(), [](const testsupport::SentRequest& r) {
        const std::string name = testsupport::RequestName(r);
        return !r.dataIn || name == "VendorWriteTest" || name == "TurnOffISP" || name == "TurnOnISP";
    });
}

TEST(WriteGuard, TestOnAForeignDiskAnsweredNoSendsNoWrite) {
    for (const char* answer : {"N", "y", ""}) {
        SpineRun run(answer);
        run.inquiry = spinetest::ForeignInquiryReply();
        run.RunSwitch("-test");
        EXPECT_THAT(run.RequestNames(), ElementsAre("Inquiry", "TestUnitReady")) << answer;
        EXPECT_THAT(run.Output(), HasSubstr(std::string(kFound) + kQuestion +
                                            "\nThe command was refused: nothing written.\n"));
        EXPECT_THAT(run.Output(), Not(HasSubstr("\ntest")));
    }
}

TEST(WriteGuard, TestOnAForeignDiskAnsweredYesSendsTheWrite) {
    SpineRun run("YY");  // the guard's question, then the write test's own
    run.inquiry = spinetest::ForeignInquiryReply();
    run.RunSwitch("-test");
    EXPECT_THAT(run.RequestNames(), ElementsAre("Inquiry", "TestUnitReady", "VendorWriteTest"));
    EXPECT_THAT(run.Output(), HasSubstr(std::string(kQuestion) + "\ntest"));
    EXPECT_THAT(run.Output(), Not(HasSubstr("nothing written")));
}

TEST(WriteGuard, OurControllerIsNotAsked) {
    // The tag may also be the alternative form of a model ("0713").
    for (const char* tag : {"RtffR715", "Rtff0713", "RtffR740"}) {
        SpineRun run("Y");  // the write test's own question
        std::copy(tag, tag + 8, run.inquiry.begin() + 52);
        run.RunSwitch("-test");
        EXPECT_THAT(run.RequestNames(), ElementsAre("Inquiry", "TestUnitReady", "VendorWriteTest")) << tag;
        EXPECT_THAT(run.Output(), Not(HasSubstr(kQuestion))) << tag;
    }
}

TEST(WriteGuard, AFailedStartUpInquiryCountsAsUnidentified) {
    SpineRun run("N");
    run.inquiryFails = true;
    run.RunSwitch("-test");
    EXPECT_THAT(run.Output(), HasSubstr("\nNot a drive of this controller family (no INQUIRY reply)."));
    EXPECT_FALSE(AnyWriteSent(run));
}

struct GuardCase {
    const char* sw;
    bool writes;
    const char* entry;  // the command entry reached when allowed ("" when the cascade runs it)
};

void PrintTo(const GuardCase& c, std::ostream* os) {
    *os << c.sw;
}

class WriteGuardSwitch : public ::testing::TestWithParam<GuardCase> {};

// On a foreign disk answered "N", a writing switch reaches no command and sends no write; a reading
// switch runs as before without a question.
TEST_P(WriteGuardSwitch, ForeignDiskAnsweredNo) {
    const GuardCase& c = GetParam();
    SpineRun run("N");
    run.inquiry = spinetest::ForeignInquiryReply();
    run.secondInquiry = spinetest::ForeignInquiryReply();
    run.RunSwitch(c.sw);
    if (c.writes) {
        EXPECT_THAT(run.entries, IsEmpty());
        EXPECT_FALSE(AnyWriteSent(run));
        EXPECT_THAT(run.Output(), HasSubstr(kQuestion));
    } else {
        EXPECT_THAT(run.entries, ElementsAre(c.entry));
        EXPECT_THAT(run.Output(), Not(HasSubstr("(Y/N)?")));
    }
}

// Answered "Y", the same switch reaches the entry it reaches on our controller.
TEST_P(WriteGuardSwitch, ForeignDiskAnsweredYes) {
    const GuardCase& c = GetParam();
    SpineRun run("Y");
    run.inquiry = spinetest::ForeignInquiryReply();
    run.RunSwitch(c.sw);
    if (*c.entry != '\0') {
        EXPECT_THAT(run.entries, ::testing::Contains(c.entry));
    }
    EXPECT_EQ(run.Output().find(kQuestion) != std::string::npos, c.writes);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, WriteGuardSwitch,
    ::testing::Values(
        GuardCase{"-T1", false, "counterMonitor"}, GuardCase{"-T2", false, "codeMemoryCompare"},
        GuardCase{"-on", true, ""}, GuardCase{"-5", false, "xdataDump"},
        GuardCase{"-WFIFO", true, "writeFifo"}, GuardCase{"-LTT", true, "loopTransferTest"},
        GuardCase{"-login", true, "login"}, GuardCase{"-1", true, "timingRefresh"},
        GuardCase{"-rc", false, "readCapacity"}, GuardCase{"-TSD", true, "sdTest"},
        GuardCase{"-checkram", true, "checkRam"}, GuardCase{"-RR", false, "repeatedRead"},
        GuardCase{"-P3", true, "autoRunAndPortStatus"}, GuardCase{"-swwp", true, "writeProtectSwitch"},
        GuardCase{"-dump1", false, "dump1"}, GuardCase{"-rinfo", false, "informationPath"},
        GuardCase{"-dumpp", false, "informationPath"}, GuardCase{"-dumpr", false, "informationPath"},
        GuardCase{"-markbad", true, "informationPath"}, GuardCase{"-wisp", true, "informationPath"},
        GuardCase{"-winfo", true, "flashPreparation"}, GuardCase{"-er3", true, "eraseRange"},
        GuardCase{"-nor", true, "flashPreparation"}, GuardCase{"-res", true, ""},
        GuardCase{"-x0", true, "firmwareWrite"}, GuardCase{"-zzz", true, "flashPreparation"},
        GuardCase{"-restore", true, "blockRestore"}));

}  // namespace
