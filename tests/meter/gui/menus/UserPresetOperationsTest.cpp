// The user preset operations on a temporary product folder: save (with the replace question
// and the "(k)" names), rename, import (verified first), export, delete and SET DEFAULT, with
// their messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WDL/IPlug/util/FilePaths.h"
#include "WDL/IPlug/util/SettingsStore.h"
#include "meter/core/ParameterTable.h"
#include "meter/gui/menus/StandardDropDownMenu.h"
#include "meter/presets/StoredFileContainer.h"
#include "support/MenuTestSupport.h"

using namespace ParameterIndex;
using menutest::MenuTestPlug;

namespace {

// Drives the preset menu's file operations from start to finish and checks the folder, the
// parameters, the stored default and the messages after each one. A name goes in through the text
// entry, a path comes from the headless graphics object's file prompt or directly from the test,
// and a question stays pending until the test answers it. List ids and file numbers are tied
// together: file n is listed as id 500 + n. Many expectations depend on this, and on new presets
// taking the next free number.
class UserPresetOperationsTest : public menutest::ProductFolderTest {
protected:
  void SetUp() override {
    ProductFolderTest::SetUp();
    plug = std::make_unique<MenuTestPlug>();
    // The store is made before the menu because the menu is handed its pointer, and tests read the
    // same store to see which default was written.
    store = std::make_unique<UserSettingsStore>(ProductStoreLocation());
    menu = plug->MakeMenu(store.get());
  }
  // The user presets as (file number, name), in list order.
  std::vector<std::pair<int, std::string>> Users() {
    // The list is rebuilt from the folder on each call, so the result shows what is on disk and
    // not what the menu held before the operation.
    menu->BuildPresetList();
    std::vector<std::pair<int, std::string>> out;
    for (const UserPresetEntry& e : menu->GetUserPresets()) out.emplace_back(e.number, e.name);
    return out;
  }
  // Types a name into a freshly opened SAVE PRESET entry and commits it.
  void Save(const std::string& name) {
    menu->OpenSaveNameEntry();
    menu->OnTextEntryCompleted(name.c_str());
  }
  // The box records each request and does not reply by itself. The rest of an operation that asks
  // a question runs when the test calls Answer, so checks made before that see the folder
  // unchanged.
  const menutest::MessageRequest& Last() { return plug->box->Last(); }
  size_t Messages() { return plug->box->requests.size(); }

  std::unique_ptr<MenuTestPlug> plug;
  std::unique_ptr<UserSettingsStore> store;
  StandardDropDownMenu* menu = nullptr;
};

using UserList = std::vector<std::pair<int, std::string>>;

}  // namespace

TEST_F(UserPresetOperationsTest, SaveSelectsTheNewPresetWithoutApplyingIt) {
  plug->Set(LoudnessTarget, -17);
  menu->OpenSaveNameEntry();
  EXPECT_TRUE(menu->IsNameEntryOpen());
  ASSERT_TRUE(plug->gui->HasTextEntry());
  // The proposal is the long label with its four leading blanks, not the short label "DEFAULT".
  EXPECT_EQ(plug->gui->GetTextEntryText(), "    DEFAULT") << "the current preset's label is proposed";
  menu->OnTextEntryCompleted("Mix A");
  EXPECT_FALSE(menu->IsNameEntryOpen());
  EXPECT_EQ(Users(), (UserList{{0, "Mix A"}}));
  EXPECT_EQ(plug->Value(PresetIndex), 500);
  ASSERT_NE(menu->FindItem(500), nullptr);
  EXPECT_EQ(Messages(), 0u);
  // Moving the target away from -17 first makes the last check meaningful: the value can come back
  // only from the saved file.
  plug->Set(LoudnessTarget, -23);
  ASSERT_TRUE(menu->SelectItem(500));
  EXPECT_EQ(plug->Value(LoudnessTarget), -17);
}

TEST_F(UserPresetOperationsTest, DuplicateNameAsksAndNoAddsNumberedNames) {
  Save("Show");
  Save("Show");
  ASSERT_EQ(Messages(), 1u);
  EXPECT_EQ(Last().text, "A preset with this name already exists. Do you want to replace the existing preset?");
  EXPECT_EQ(Last().caption, "Warning");
  EXPECT_EQ(Last().type, kMBYesNoCancel);
  plug->box->Answer(kMBResultNo);
  Save("Show");
  plug->box->Answer(kMBResultNo);
  // The number added is the first one whose name is free. The second save becomes "Show (1)" in
  // file 1. For the third, "Show" and "Show (1)" are both taken, so it becomes "Show (2)" in file
  // 2 and id 502 is selected.
  EXPECT_EQ(Users(), (UserList{{0, "Show"}, {1, "Show (1)"}, {2, "Show (2)"}}));
  EXPECT_EQ(plug->Value(PresetIndex), 502);
  // CANCEL: nothing; YES: the existing file takes the current values.
  Save("Show");
  plug->box->Answer(kMBResultCancel);
  EXPECT_EQ(Users().size(), 3u);
  plug->Set(LoudnessTarget, -12);
  Save("Show");
  plug->box->Answer(kMBResultYes);
  EXPECT_EQ(Users().size(), 3u);
  // Replacing keeps the file number, so the selection moves from 502 to 500 and the list stays at
  // three entries.
  EXPECT_EQ(plug->Value(PresetIndex), 500);
  plug->Set(LoudnessTarget, -23);
  ASSERT_TRUE(menu->SelectItem(500));
  EXPECT_EQ(plug->Value(LoudnessTarget), -12);
}

TEST_F(UserPresetOperationsTest, NamesOfBlanksAreRefusedAndEmptyNamesIgnored) {
  Save("   ");
  ASSERT_EQ(Messages(), 1u);
  EXPECT_EQ(Last().text, "The preset name cannot be invisible!");
  EXPECT_EQ(Last().caption, "Error");
  // An empty name ends the entry silently, so the message count stays at the one from the name
  // made of blanks.
  Save("");
  EXPECT_EQ(Messages(), 1u);
  Save(" x  ");
  Save("    DEFAULT");
  // Blanks around a name are kept, and the label of a built-in preset may be used again. Both
  // names start with a blank, so the second byte decides the order: a blank (0x20) sorts before
  // 'x' (0x78), which puts file 1 ahead of file 0.
  EXPECT_EQ(Users(), (UserList{{1, "    DEFAULT"}, {0, " x  "}}));
}

TEST_F(UserPresetOperationsTest, RenameRefusesTakenNamesAndRewritesTheName) {
  Save("One");
  Save("Two");
  menu->OpenRenameEntry(500);
  EXPECT_EQ(menu->GetRenamePresetId(), 500);
  // The preset's own name counts as taken too, so confirming a rename without a change gives the
  // message. The pending rename id is cleared even though the rename was refused.
  menu->OnTextEntryCompleted("One");
  ASSERT_EQ(Messages(), 1u);
  EXPECT_EQ(Last().text, "A preset with \"One\" name already exists!\nPlease enter a unique name.");
  EXPECT_EQ(menu->GetRenamePresetId(), -1);
  menu->OpenRenameEntry(501);
  menu->OnTextEntryCompleted("Three");
  // The new name is written into the same file: "Three" still has number 1, so its id 501 stays
  // valid for a selection or a stored default.
  EXPECT_EQ(Users(), (UserList{{0, "One"}, {1, "Three"}}));
  // A rename whose entry was cancelled does not turn the next save into a rename.
  menu->OpenRenameEntry(500);
  plug->gui->CancelTextEntry();
  plug->gui->Tick();
  Save("Four");
  // "Four" got the new number 2 and "One" kept its name, which shows that the save did not act on
  // preset 500.
  EXPECT_EQ(Users(), (UserList{{2, "Four"}, {0, "One"}, {1, "Three"}}));
}

TEST_F(UserPresetOperationsTest, ImportCopiesVerifiedFilesAndAsksOnDuplicates) {
  Save("Live");
  const std::string outside = vtrtest::MakeTempDir("import");
  ASSERT_TRUE(menu->GetPresetStore().SaveParamsFile("Imported", outside + "/a.vtrpreset"));
  ASSERT_TRUE(menu->GetPresetStore().SaveParamsFile("Live", outside + "/b.vtrpreset"));

  // The next file prompt returns this path, so OpenImportDialog runs through to the copy without a
  // user.
  plug->gui->nextPath = outside + "/a.vtrpreset";
  menu->OpenImportDialog();
  EXPECT_EQ(plug->gui->lastAction, 0);
  EXPECT_EQ(plug->gui->lastExtensions, "vtrpreset");
  // The listed name comes from inside the file, not from "a.vtrpreset", and the copy takes number
  // 1 because 0 is in use.
  EXPECT_EQ(Users(), (UserList{{1, "Imported"}, {0, "Live"}}));
  EXPECT_EQ(menutest::GetFile(Presets() + "/1"), menutest::GetFile(outside + "/a.vtrpreset"));

  menu->ImportPresetFile(outside + "/b.vtrpreset");
  ASSERT_EQ(Messages(), 1u);
  EXPECT_EQ(Last().caption, "Warning");
  plug->box->Answer(kMBResultNo);
  // NO keeps both presets: the incoming one is stored under the numbered name in file 2, and file
  // 0 is left to the existing "Live".
  EXPECT_EQ(Users(), (UserList{{1, "Imported"}, {0, "Live"}, {2, "Live (1)"}}));
  menu->ImportPresetFile(outside + "/b.vtrpreset");
  plug->box->Answer(kMBResultYes);
  EXPECT_EQ(menutest::GetFile(Presets() + "/0"), menutest::GetFile(outside + "/b.vtrpreset"));
  EXPECT_EQ(Users().size(), 3u);
  menu->ImportPresetFile("");  // dialog cancelled
  // The two messages are the two questions about "Live". An empty path adds neither a question nor
  // an error.
  EXPECT_EQ(Messages(), 2u);
}

// The bytes copied are the bytes verified: a file that changes while the replace question is
// open cannot bring a damaged preset into the folder, and an export replaces its target whole.
TEST_F(UserPresetOperationsTest, ImportCopiesTheVerifiedBytesEvenIfTheFileChangesMeanwhile) {
  Save("Live");
  const std::string outside = vtrtest::MakeTempDir("import-race");
  const std::string source = outside + "/live.vtrpreset";
  ASSERT_TRUE(menu->GetPresetStore().SaveParamsFile("Live", source));
  const std::string verified = menutest::GetFile(source);
  menu->ImportPresetFile(source);
  ASSERT_EQ(Last().caption, "Warning");
  // The source is overwritten between the question and the answer. An import that read the path
  // again after YES would copy this text.
  menutest::PutFile(source, "20515\nLive\n00000000\nnot a preset");
  plug->box->Answer(kMBResultYes);
  EXPECT_EQ(menutest::GetFile(Presets() + "/0"), verified);
  EXPECT_TRUE(IsReadablePresetFile(Presets() + "/0"));

  // Export over an existing file: the preset's bytes, nothing of the old file left.
  const std::string target = outside + "/exported.vtrpreset";
  menutest::PutFile(target, std::string(4096, 'x'));
  // Chooses the preset that ExportPresetFile writes. The choice outlasts one export, as the second
  // call below writes preset 500 again without a new Begin.
  ASSERT_TRUE(menu->BeginExportPreset(500));
  menu->ExportPresetFile(target);
  EXPECT_EQ(menutest::GetFile(target), menutest::GetFile(Presets() + "/0"));
  // Missing folders of the target are created.
  const size_t before = Messages();
  menu->ExportPresetFile(outside + "/missing/sub/x.vtrpreset");
  EXPECT_EQ(Messages(), before);
  EXPECT_EQ(menutest::GetFile(outside + "/missing/sub/x.vtrpreset"), menutest::GetFile(Presets() + "/0"));
}

// Damaged, truncated, foreign and nameless files are refused before anything is copied.
TEST_F(UserPresetOperationsTest, ImportRefusesUnreadableFiles) {
  const std::string outside = vtrtest::MakeTempDir("bad");
  ASSERT_TRUE(menu->GetPresetStore().SaveParamsFile("Good", outside + "/good"));
  std::string bytes = menutest::GetFile(outside + "/good");
  std::string damaged = bytes;
  // Flipping one bit of the last byte leaves the length and the name as they were, so the refusal
  // has to come from a check of the content.
  damaged[damaged.size() - 1] ^= 1;
  StoredFileParts parts;
  ASSERT_TRUE(SplitStoredFileText(bytes, parts));
  std::string nameless;
  // Rebuilding the text around the good payload leaves the empty name as the one thing wrong with
  // this case.
  ASSERT_TRUE(BuildStoredFileText(20515, "", parts.payload, nameless));
  // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
  // and the 'E' of "ELF" is one.
  const std::string cases[] = {damaged, bytes.substr(0, bytes.size() / 2), "\x7f" "ELF binary", "", nameless};
  int n = 0;
  for (const std::string& c : cases) {
    SCOPED_TRACE(n);
    const std::string path = outside + "/case" + std::to_string(n++);
    menutest::PutFile(path, c);
    menu->ImportPresetFile(path);
    EXPECT_EQ(Last().text, "An error occurred while importing the preset.");
    EXPECT_EQ(Last().caption, "Error");
    EXPECT_FALSE(menu->ImportPresetFileWithoutAsking(path));
  }
  EXPECT_TRUE(Users().empty());
  EXPECT_EQ(plug->box->open, 0);
}

TEST_F(UserPresetOperationsTest, CommandLineImportNeverAsks) {
  Save("Same");
  const std::string outside = vtrtest::MakeTempDir("cli");
  // A changed target makes the outside file differ from the "Same" already saved, so the byte
  // comparison at the end proves that file 0 was replaced.
  plug->Set(LoudnessTarget, -9);
  ASSERT_TRUE(menu->GetPresetStore().SaveParamsFile("Same", outside + "/x"));
  ASSERT_TRUE(menu->GetPresetStore().SaveParamsFile("Other", outside + "/y"));
  EXPECT_TRUE(menu->ImportPresetFileWithoutAsking(outside + "/x"));
  EXPECT_TRUE(menu->ImportPresetFileWithoutAsking(outside + "/y"));
  EXPECT_FALSE(menu->ImportPresetFileWithoutAsking(""));
  EXPECT_EQ(Messages(), 0u);
  EXPECT_EQ(Users(), (UserList{{1, "Other"}, {0, "Same"}}));
  EXPECT_EQ(menutest::GetFile(Presets() + "/0"), menutest::GetFile(outside + "/x"));
}

TEST_F(UserPresetOperationsTest, ExportCopiesTheFileUnderACleanProposedName) {
  Save("Mix: a/b?");
  const std::string outside = vtrtest::MakeTempDir("export");
  plug->gui->nextPath = outside + "/sub/out.vtrpreset";
  // Button 0 of a user row exports it. The true result means the press was used up and does not
  // also choose the row.
  EXPECT_TRUE(menu->OnRowButtonClick(500, 0, Rect()));
  EXPECT_EQ(plug->gui->lastAction, 1);
  EXPECT_EQ(plug->gui->proposedName, "Mix ab.vtrpreset");
  EXPECT_EQ(menutest::GetFile(outside + "/sub/out.vtrpreset"), menutest::GetFile(Presets() + "/0"));
  // Characters that could form a path are dropped. "../.." leaves nothing usable, so the fallback
  // name "Preset" is proposed.
  EXPECT_EQ(StandardDropDownMenu::ProposedExportFileName("../.."), "Preset.vtrpreset");
  EXPECT_EQ(StandardDropDownMenu::ProposedExportFileName("    DEFAULT"), "DEFAULT.vtrpreset");
  EXPECT_EQ(StandardDropDownMenu::ProposedExportFileName("a\nb\\c"), "abc.vtrpreset");
  // A built-in row has no buttons; an unreadable file lets the press choose the row.
  EXPECT_FALSE(menu->OnRowButtonClick(1, 0, Rect()));
  EXPECT_FALSE(menu->OnRowButtonClick(503, 0, Rect()));
  // A target that cannot be written.
  plug->gui->nextPath = outside + "/missing-file-as-folder/x";
  // A plain file stands where the target needs a folder, so the folder cannot be created and the
  // write fails. The press still counts as handled.
  menutest::PutFile(outside + "/missing-file-as-folder", "file");
  EXPECT_TRUE(menu->OnRowButtonClick(500, 0, Rect()));
  EXPECT_EQ(Last().text, "A new file could not be created. Please try again.");
}

TEST_F(UserPresetOperationsTest, DeleteAsksAndTheChosenPresetFallsBackToDefault) {
  Save("Keep");
  Save("Drop");
  ASSERT_EQ(plug->Value(PresetIndex), 501);
  EXPECT_TRUE(menu->OnRowButtonClick(501, 2, Rect()));
  EXPECT_EQ(Last().text, "Do you want to delete \"Drop\" preset?");
  EXPECT_EQ(Last().caption, "Delete Preset");
  EXPECT_EQ(Last().type, kMBYesNo);
  plug->box->Answer(kMBResultNo);
  EXPECT_EQ(Users().size(), 2u);
  // With the target at -5, reading -23 after the deletion shows that DEFAULT's values were loaded
  // and not just its id selected.
  plug->Set(LoudnessTarget, -5);
  menu->AskDeletePreset(501);
  plug->box->Answer(kMBResultYes);
  EXPECT_EQ(Users(), (UserList{{0, "Keep"}}));
  EXPECT_FALSE(IsExistingFile(Presets() + "/1"));
  EXPECT_EQ(plug->Value(PresetIndex), 29);
  EXPECT_EQ(plug->Value(LoudnessTarget), -23) << "DEFAULT was applied";
}

TEST_F(UserPresetOperationsTest, SetDefaultTogglesAndDeletingTheDefaultResetsIt) {
  ASSERT_TRUE(menu->SelectItem(1));
  menu->SetDefaultPreset();
  EXPECT_EQ(store->GetInt(kDefaultPresetIndexKey, -1), 1);
  EXPECT_TRUE(menu->FindItem(1)->Marked);
  // Pressing again while the selected preset is already the default puts the stored id back to 29,
  // the DEFAULT preset, and takes the mark off the row.
  menu->SetDefaultPreset();
  EXPECT_EQ(store->GetInt(kDefaultPresetIndexKey, -1), 29);
  EXPECT_FALSE(menu->FindItem(1)->Marked);

  Save("Start");
  menu->SetDefaultPreset();
  EXPECT_EQ(store->GetInt(kDefaultPresetIndexKey, -1), 500);
  // Choosing another preset first separates the two effects of a deletion: the stored default is
  // reset, while the selection is left alone.
  ASSERT_TRUE(menu->SelectItem(1));
  menu->AskDeletePreset(500);
  plug->box->Answer(kMBResultYes);
  EXPECT_EQ(store->GetInt(kDefaultPresetIndexKey, -1), 29);
  EXPECT_EQ(menu->GetDefaultPresetId(), 29);
  EXPECT_EQ(plug->Value(PresetIndex), 1) << "another preset was chosen: it stays";
}

TEST_F(UserPresetOperationsTest, FooterPressesReachTheirOperations) {
  // Drawing lays out the button rectangles that the presses are tested against. At this width x =
  // 50 falls in the first button (0 to 110) and x = 250 in the last, which ends at 300.
  menu->DrawFooter(Rect(0, 100, 300, 139), 1.0f);
  ASSERT_TRUE(menu->SelectItem(2));
  menu->OnFooterMouseDown(50, 120, MouseMod());
  EXPECT_EQ(store->GetInt(kDefaultPresetIndexKey, -1), 2);
  menu->OnFooterMouseDown(250, 120, MouseMod());
  EXPECT_TRUE(menu->IsNameEntryOpen());
  EXPECT_EQ(plug->gui->GetTextEntryText(), "ATSC A/85");
  // Scrolling the list closes an open name entry.
  menu->OnListMouseWheel(0, 0, MouseMod(), 1);
  EXPECT_FALSE(menu->IsNameEntryOpen());
  menu->OnFooterMouseDown(150, 99, MouseMod());  // above the buttons: nothing
  EXPECT_EQ(plug->gui->prompts, 0);
}
