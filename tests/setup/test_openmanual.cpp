// Opening a manual: the member extracted into the temporary directory and
// handed to the viewer (a stand-in that records its argument).
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "wizard_fixture.h"

namespace wizard_test {
namespace {

class ManualOpening : public WizardBench {
protected:
    void SetUp() override {
        WizardBench::SetUp();
        opened = scratch / "opened.txt";
        const fs::path viewer = scratch / "viewer.sh";
        std::ofstream(viewer) << "#!/bin/sh\nprintf '%s\\n' \"$#:$1\" >> '" << opened.string() << "'\n";
        fs::permissions(viewer, fs::perms::owner_all);
        ::setenv("QUILLON_OPENER", viewer.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("QUILLON_OPENER");
        ::unsetenv("XDG_RUNTIME_DIR");
        WizardBench::TearDown();
    }

    // The viewer's record once it has this many lines (it runs on its own).
    std::vector<std::string> viewer_calls(std::size_t expected) {
        std::vector<std::string> lines;
        for (int tries = 0; tries < 500; ++tries) {
            lines.clear();
            std::ifstream in(opened);
            for (std::string line; std::getline(in, line);) {
                lines.push_back(line);
            }
            if (lines.size() >= expected) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

    fs::path opened;  // the viewer's record
};

TEST_F(ManualOpening, EachChoiceExtractsItsManualIntoTempAndOpensIt) {
    const std::pair<Control, const char*> choices[] = {
        {Control::RBGSHTML, "Quillon Getting Started Manual.htm"},
        {Control::RBGSPDF, "Quillon Getting Started Manual.pdf"},
        {Control::RBAMHTML, "Quillon Advanced Manual.htm"},
        {Control::RBAMPDF, "Quillon Advanced Manual.pdf"},
    };
    TFMainform form(view);
    view.run();
    std::vector<std::string> expected_calls;
    for (const auto& [button, member] : choices) {
        SCOPED_TRACE(member);
        view.check(button);
        form.BNextClick();
        EXPECT_EQ(form.Page, 1);
        EXPECT_EQ(view.visible_panel(), Control::Panel1);
        const fs::path extracted = temp / member;
        EXPECT_EQ(read_bytes(extracted), read_bytes(fs::path(PAYLOAD_MEMBER_DIR) / member));
        expected_calls.push_back("1:" + extracted.string());
        EXPECT_EQ(viewer_calls(expected_calls.size()), expected_calls);
    }
    EXPECT_TRUE(view.journal.empty()) << testing::PrintToString(view.journal);
    // Only the four manuals, nothing else left in TEMP.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp), fs::directory_iterator()), 4);
}

TEST_F(ManualOpening, OpeningAgainReplacesTheCopyAndALinkThereIsNotFollowed) {
    const char* member = "Quillon Advanced Manual.htm";
    const fs::path outside = scratch / "outside.txt";
    write_bytes(outside, Bytes{'k', 'e', 'e', 'p'});
    fs::create_symlink(outside, temp / member);
    TFMainform form(view);
    view.run();
    view.check(Control::RBAMHTML);
    form.BNextClick();
    form.BNextClick();
    EXPECT_EQ(viewer_calls(2).size(), 2u);
    EXPECT_FALSE(fs::is_symlink(temp / member));
    EXPECT_EQ(read_bytes(temp / member), read_bytes(fs::path(PAYLOAD_MEMBER_DIR) / member));
    EXPECT_EQ(read_bytes(outside), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(view.journal.empty()) << testing::PrintToString(view.journal);
}

TEST_F(ManualOpening, WithoutTempTheManualGoesToAPrivateFolderOfTheUser) {
    ::unsetenv("TEMP");
    const fs::path runtime = scratch / "runtime";
    fs::create_directories(runtime);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Someone planted a link where the private folder would be: it is not used.
    const fs::path planted = scratch / "planted";
    fs::create_directories(planted);
    fs::create_directory_symlink(planted, runtime / "quillon");

    TFMainform form(view);
    view.run();
    view.check(Control::RBGSPDF);
    form.BNextClick();
    const auto calls = viewer_calls(1);
    ASSERT_EQ(calls.size(), 1u);
    const fs::path opened_file = calls[0].substr(2);
    EXPECT_EQ(opened_file.filename(), "Quillon Getting Started Manual.pdf");
    EXPECT_EQ(opened_file.parent_path().parent_path(), runtime);
    EXPECT_TRUE(fs::is_empty(planted));
    struct stat folder{};
    ASSERT_EQ(::lstat(opened_file.parent_path().c_str(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.st_uid, ::geteuid());

    // Without the link, the usual name is made and used.
    fs::remove(runtime / "quillon");
    form.BNextClick();
    ASSERT_EQ(viewer_calls(2).size(), 2u);
    EXPECT_EQ(viewer_calls(2)[1], "1:" + (runtime / "quillon" / "Quillon Getting Started Manual.pdf").string());
}

TEST_F(ManualOpening, AProgramWithoutItsArchiveSaysItIsCorrupted) {
    write_bytes(program, Bytes(3000, 0x4D));
    TFMainform form(view);
    view.run();
    for (Control button : {Control::RBGSHTML, Control::RBAMPDF}) {
        view.journal.clear();
        view.check(button);
        form.BNextClick();
        EXPECT_EQ(form.Page, 1);
        ASSERT_EQ(view.journal.size(), 2u) << testing::PrintToString(view.journal);
        EXPECT_EQ(view.journal[0].rfind("report: File not found", 0), 0u) << view.journal[0];
        EXPECT_EQ(view.journal[1], std::string("box Error: ") + text_corrupted);
    }
    EXPECT_TRUE(fs::is_empty(temp));
    EXPECT_FALSE(fs::exists(opened));
}

}  // namespace
}  // namespace wizard_test
