// The preview over real folders: rows, their order and forms, the guard, the
// messages, errors that leave the editor running, and a folder of 100,000 files.
#include <fcntl.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "editor_fixture.h"
#include "engine/code_file.h"
#include "engine/first_seen.h"
#include "run/process_folder.h"
#include "run/run_display.h"
#include "run/log_sink.h"
#include "support/fault_injection.h"
#include "support/swap_after_listing.h"
#include "support/throwaway_user.h"

using namespace quill;
using namespace quill::testing;

namespace {

const char* const kNothing = "該当ファイルはありませんが、処理は正常に実行されました。";
const char* const kBroken = "文字列が不正です。ファイルを抽出できませんでした。";
const char* const kMissing = "ﾌｫﾙﾀﾞを発見できません";
const char* const kInvalidCall = "プロシージャの呼び出し、または引数が不正です。";
const char* const kEverything = "GetFile 1, \"*.*\"\rDelete 1\r";

// An editor showing root as its only folder, with the given program pasted in
// and the boxes of options (bit i for chkOption(i)) ticked.
struct Previewing {
  Editor e;

  Previewing(const std::string& root, const QString& program, int options = 0) {
    e.WriteCodeFile(Entry(kKindFolder, Folder(root)));
    if (!e.Open()) qFatal("the editor did not open");
    QGuiApplication::clipboard()->setText(program);
    e.Click("comPeast");
    for (int i = 0; i < 4; ++i) {
      if (options & (1 << i)) {
        e.ui().AnswerYes();
        e.Option(i)->setChecked(true);
      }
    }
    e.ui().Clear();
  }
  QString Run() {
    e.Click("comView");
    return Joined(e.Rows("lstFiles"));
  }
};

void Touch(const std::string& path) { WriteFile(path, ""); }

// What a real run of the folder stage deletes and removes, as the preview's
// rows ("/a.tmp", "sub"); records of entries left in place are not rows.
class RunDeletions : public LogSink, public RunDisplay {
 public:
  explicit RunDeletions(Editor& e)
      : firstSeen_(e.dir()), env_{firstSeen_}, stage_(e.dir(), e.store(), *this, *this, run_, env_) {}
  std::vector<std::string> Run(const std::string& folder) {
    ProcessFolder(stage_, folder);
    std::vector<std::string> rows;
    for (const auto& [path, subfolder] : gone_) rows.push_back(path.substr(folder.size() + (subfolder ? 1 : 0)));
    return rows;
  }
  std::string folderMessage;

  void Write(const RunRecord&) override {}
  void Write(const FolderRecord& r) override { folderMessage = r.message; }
  void Write(const FileRecord& r) override {
    if (r.status == kStatusDone) gone_.emplace_back(r.directory + "/" + r.fileName, false);
  }
  void Write(const SubfolderRecord& r) override {
    if (r.status == kStatusDone) gone_.emplace_back(r.path, true);
  }
  void ShowPhase(PhaseLine, const Message&) override {}
  void ShowFolder(const Message&) override {}
  void ShowProgress(const std::string&) override {}

 private:
  std::vector<std::pair<std::string, bool>> gone_;  // full path, and whether a subfolder
  FirstSeenStore firstSeen_;
  RunEnvironment env_;
  RunRecord run_;
  FolderStage stage_;
};

}  // namespace

class PreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void subfolderOptions_data() {
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("rows");
    QTest::newRow("both clear: the folder's own files") << 0 << "/a.tmp | /B.tmp";
    QTest::newRow("only DeleteSubfolders: one row per subfolder, deepest first")
        << 2 << "/a.tmp | /B.tmp | other | sub/deeper | sub";
    QTest::newRow("only SubfolderFiles: each subfolder's files after the folder's")
        << 1 << "/a.tmp | /B.tmp | /other/e.tmp | /sub/deeper/d.tmp | /sub/c.tmp";
    QTest::newRow("both: removal row before each subfolder's files")
        << 3 << "/a.tmp | /B.tmp | other | /other/e.tmp | sub/deeper | /sub/deeper/d.tmp | sub | /sub/c.tmp";
  }

  void subfolderOptions() {
    QFETCH(int, options);
    QFETCH(QString, rows);
    TempDir root;
    for (const char* name : {"B.tmp", "a.tmp", "other/e.tmp", "sub/c.tmp", "sub/deeper/d.tmp"}) Touch(root / name);
    Previewing p(root.path(), kEverything, options);
    const std::string codeBefore = p.e.CodeFile();
    QCOMPARE(p.Run(), rows);
    QVERIFY(p.e.ui().shown().empty());
    // Nothing is deleted or written, besides the date store.
    QVERIFY(Exists(root / "sub/deeper/d.tmp"));
    QCOMPARE(p.e.CodeFile(), codeBefore);
  }

  void protection_data() {
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("rows");
    // User names *.bak, readme.txt and *.TXT; only *.bak covers a whole lower-cased path.
    QTest::newRow("both protections apply") << 0 << "/readme.txt";
    QTest::newRow("user names lifted") << 4 << "/readme.txt | /x.bak";
    QTest::newRow("built-in patterns lifted") << 8 << "/readme.txt | /setup.exe";
    QTest::newRow("both lifted") << 12 << "/readme.txt | /setup.exe | /x.bak";
  }

  void protection() {
    QFETCH(int, options);
    QFETCH(QString, rows);
    TempDir root;
    for (const char* name : {"setup.exe", "x.bak", "readme.txt"}) Touch(root / name);
    Previewing p(root.path(), kEverything, options);
    for (const char* name : {"*.bak", "readme.txt", "*.TXT"}) p.e.store().WriteSetting("Quillsweep", "NonFilenames", name, "");
    QCOMPARE(p.Run(), rows);
  }

  void programs_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("messages");
    const QString refusal = QString::fromUtf8(
        "\r\n\r\nこのコードが解析できません。修正してください。原因が不明な場合は作者に連絡を取ってください。");
    QTest::newRow("no Delete lists nothing") << "GetFile 1, \"*.*\"\r" << ""
                                             << QStringList{QString::fromUtf8(kNothing)};
    QTest::newRow("a refused row runs the rows before it")
        << QString(kEverything) + "Bogus 1\r" << "/a.tmp" << QStringList{"Bogus 1" + refusal};
    QTest::newRow("a refused row before Delete")
        << "GetFile 1, \"*.*\"\rBogus 1\rDelete 1\r" << ""
        << QStringList{"Bogus 1" + refusal, QString::fromUtf8(kNothing)};
    QTest::newRow("a pattern the match refuses") << "GetFile 1, \"*.*\"\rSelectFile 1, \"[a\"\rDelete 1\r" << ""
                                                 << QStringList{QString::fromUtf8(kBroken) + "\r\n\r\n" +
                                                                QString::fromUtf8(kInvalidCall)};
  }

  void programs() {
    QFETCH(QString, program);
    QFETCH(QString, rows);
    QFETCH(QStringList, messages);
    TempDir root;
    Touch(root / "a.tmp");
    Previewing p(root.path(), program);
    QCOMPARE(p.Run(), rows);
    QStringList shown;
    for (const std::string& t : p.e.ui().texts()) shown << QString::fromStdString(t);
    QCOMPARE(shown, messages);
  }

  // The run logs a folder that is not there as an error; the preview and the count say so too.
  void missingFolderIsTheRunsError() {
    TempDir root;
    Previewing p(root / "gone", kEverything);
    QCOMPARE(p.Run(), QString());
    p.e.Click("comCount");
    QCOMPARE(p.e.ui().texts(), (std::vector<std::string>{kMissing, std::string("0個のファイルが列挙されています。\r\n\r\n") + kMissing}));
    RunDeletions run(p.e);
    run.Run(root / "gone");
    QCOMPARE(run.folderMessage, std::string(kMissing));
  }

  // The folder's own path is trusted as a run trusts it: another user's link
  // is not followed, and the preview says why instead of listing.
  void anotherUsersLinkIsNotFollowed() {
    ThrowAwayUser user;
    if (!user.available()) QSKIP(user.reason().c_str());
    TempDir root;
    TempDir other;
    Touch(other / "a.tmp");
    const std::string folder = root / "link";
    QCOMPARE(symlink(other.path().c_str(), folder.c_str()), 0);
    user.Own(folder);
    Previewing p(folder, kEverything);
    QCOMPARE(p.Run(), QString());
    QCOMPARE(p.e.ui().texts(), std::vector<std::string>{"「" + folder +
                                                        "」を信頼できないため、このフォルダは処理しません: "
                                                        "他のユーザーのリンクです"});
  }

  // The folder is resolved once: swapped for a link once its listing has been
  // read, the preview still lists the folder it opened, subfolders included.
  void folderSwappedForALinkAfterItsListing() {
    TempDir root;
    TempDir other;
    const std::string folder = root / "f";
    Touch(folder + "/a.tmp");
    Touch(folder + "/sub/b.tmp");
    Touch(other / "z.tmp");
    Touch(other / "sub/y.tmp");
    Previewing p(folder, kEverything, 1);
    SwapForLinkAfterListing swapper(folder, other.path());
    QString rows;
    {
      ScopedFileSystem scoped(swapper);
      rows = p.Run();
    }
    QVERIFY(swapper.swapped());
    QCOMPARE(rows, QString("/a.tmp | /sub/b.tmp"));
  }

  void errorKeepsRowsAndTheEditor() {
    // The empty subfolder "a" is listed before "b", whose file meets a
    // protected name the pattern match refuses.
    TempDir root;
    MakeDirs(root / "a");
    Touch(root / "b/x.tmp");
    Previewing p(root.path(), kEverything, 1 | 2);
    p.e.store().WriteSetting("Quillsweep", "NonFilenames", "[x", "");
    QCOMPARE(p.Run(), QString("a"));
    QCOMPARE(p.e.ui().texts(), std::vector<std::string>{std::string(kBroken) + "\r\n\r\n" + kInvalidCall});
    QVERIFY(p.e.window().isVisible());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    p.e.ui().Clear();
    // The rows listed stay, and the count names the error with which the run ends the folder.
    p.e.Click("comCount");
    QCOMPARE(p.e.ui().texts(), std::vector<std::string>{std::string("1個のファイルが列挙されています。\r\n\r\n") + kInvalidCall});
  }

  void countFollowsTheLastPreview() {
    TempDir root;
    Touch(root / "a.tmp");
    MakeDirs(root / "s");
    Touch(root / "s/b.tmp");
    Previewing p(root.path(), kEverything, 1 | 2);
    p.e.Click("comCount");
    p.Run();
    p.e.Click("comCount");
    QCOMPARE(p.e.ui().texts(), (std::vector<std::string>{"0個のファイルが列挙されています。",
                                                         "3個のファイルが列挙されています。"}));
  }

  // The preview's rows and the count are what a real run of the same folder deletes
  // and removes: a file that two lists hold is listed once, as it is deleted once.
  void countAndRowsAreTheRunsDeletions() {
    TempDir root;
    for (const char* name : {"a.tmp", "A.tmp", "b.log", "keep.txt", "sub/c.tmp", "sub/d.log", "empty/e.tmp"})
      Touch(root / name);
    Previewing p(root.path(),
                 "GetFile 1, \"*.tmp\"\nGetFile 2, \"*.*\"\nRemoveFile 2, \"keep*\"\nDelete 1\nDelete 2\n", 1 | 2);
    const QString rows = p.Run();
    // Case twins are two files, each listed once.
    QCOMPARE(rows, QString("/A.tmp | /a.tmp | /b.log | empty | /empty/e.tmp | sub | /sub/c.tmp | /sub/d.log"));
    p.e.Click("comCount");
    QCOMPARE(p.e.ui().texts(), std::vector<std::string>{"8個のファイルが列挙されています。"});

    p.e.Click("comSave");
    std::vector<std::string> deleted = RunDeletions(p.e).Run(root.path());
    std::vector<std::string> listed = p.e.Rows("lstFiles");
    std::sort(deleted.begin(), deleted.end());
    std::sort(listed.begin(), listed.end());
    QCOMPARE(deleted, listed);
  }

  void hundredThousandFiles() {
    TempDir root;
    constexpr int kFiles = 100000;
    char name[32];
    for (int i = 0; i < kFiles; ++i) {
      std::snprintf(name, sizeof name, "/f%06d.tmp", i);
      int fd = ::open((root.path() + name).c_str(), O_CREAT | O_WRONLY, 0644);
      QVERIFY(fd >= 0);
      ::close(fd);
    }
    Previewing p(root.path(), kEverything);
    p.e.Click("comView");
    QListWidget* files = p.e.List("lstFiles");
    QCOMPARE(files->count(), kFiles);
    QCOMPARE(files->item(0)->text(), QString("/f000000.tmp"));
    QCOMPARE(files->item(kFiles - 1)->text(), QString("/f099999.tmp"));
    QVERIFY(p.e.ui().shown().empty());
  }
};

QTEST_MAIN(PreviewTest)
#include "preview_test.moc"
