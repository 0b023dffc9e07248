// The editor's two rewrites of Code.lst (saving a folder's program, removing
// a folder) with each file operation failing in turn: the file stays whole,
// a failure is never passed off as done, and the user is told the platform's
// text of it.
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "quillconf/editor_fixture.h"
#include "engine/code_file.h"
#include "engine/instruction_table.h"
#include "platform/errors.h"
#include "support/fault_injection.h"

using namespace quill;
using namespace quill::testing;

namespace {

// A fresh editor over the same two folders, so that every scenario writes the same bytes.
struct Scenario {
  Editor e;
  std::string before;

  explicit Scenario(const TempDir& folders) {
    MakeDirs(folders / "a");
    MakeDirs(folders / "b");
    before = Entry(kKindFolder, Folder(folders / "a", {{kComment, "x"}})) + Entry(kKindFolder, Folder(folders / "b"));
    e.WriteCodeFile(before);
    if (!e.Open()) qFatal("the editor did not open");
    e.ui().Type("delete 1");
    e.Click("comAddCode");  // an unsaved change for comSave
    e.ui().Clear();
  }
};

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

class EditorWriteFaultsTest : public QObject {
  Q_OBJECT

 private slots:
  void everyFailingCall_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("saving a program") << "comSave";
    QTest::newRow("removing a folder") << "comDel";
  }

  void everyFailingCall() {
    QFETCH(QString, button);
    const std::string click = button.toStdString();

    TempDir folders;
    std::string after;
    std::vector<FsCall> calls;
    {
      Scenario s(folders);
      FaultInjectingFileSystem counter;
      {
        ScopedFileSystem use(counter);
        s.e.Click(click.c_str());
      }
      QVERIFY(s.e.ui().shown().empty());
      after = s.e.CodeFile();
      calls = counter.calls();
    }
    QVERIFY(after != Scenario(folders).before);
    // The write ends with the directory's fsync and its close; what the window
    // reads afterwards to show the next folder has messages of its own.
    std::size_t renameAt = calls.size(), writeEnd = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i] == FsCall::Rename) renameAt = i;
      if (calls[i] == FsCall::Fsync) writeEnd = i + 2;
    }
    QVERIFY(renameAt < writeEnd && writeEnd <= calls.size());

    int told = 0, torn = 0, falseSuccess = 0, oldLost = 0, wrongText = 0;
    for (std::size_t i = 0; i < writeEnd; ++i) {
      Scenario s(folders);
      FaultInjectingFileSystem faulty;
      faulty.FailNth(static_cast<int>(i + 1), EIO);
      {
        ScopedFileSystem use(faulty);
        s.e.Click(click.c_str());
      }
      const std::string now = s.e.CodeFile();
      const auto texts = s.e.ui().texts();
      const std::string where = std::string(FsCallName(calls[i])) + " #" + std::to_string(i + 1);
      if (now != s.before && now != after) {
        ++torn;
        QWARN(("Code.lst torn after a failing " + where).c_str());
      }
      if (texts.empty() && now != after) {
        ++falseSuccess;
        QWARN(("nothing told, but Code.lst was not written: " + where).c_str());
      }
      if (!texts.empty()) {
        ++told;
        if (!EndsWith(texts.back(), ErrorText(EIO))) {
          ++wrongText;
          QWARN(("told \"" + texts.back() + "\" for " + where).c_str());
        }
        if (i < renameAt && now != s.before) {
          ++oldLost;
          QWARN(("failed before the rename but the old file is gone: " + where).c_str());
        }
      }
    }
    std::printf("FIGURE editor-faults %s: faults=%zu told=%d torn=%d false_success=%d old_lost=%d wrong_text=%d\n",
                click.c_str(), writeEnd, told, torn, falseSuccess, oldLost, wrongText);
    QCOMPARE(torn, 0);
    QCOMPARE(falseSuccess, 0);
    QCOMPARE(oldLost, 0);
    QCOMPARE(wrongText, 0);
  }
};

QTEST_MAIN(EditorWriteFaultsTest)
#include "editor_write_faults_test.moc"
