#pragma once
// The editor runs once per user: a later start of Quillconf hands its request
// (come forward, or open the history at a day) to the running editor and
// ends. This is the running editor's side: it takes each request from the
// socket as the event loop sees it and brings its window forward.
#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "platform/single_instance.h"

class QSocketNotifier;
class QWidget;

namespace quill {

class HistoryKey;

// The request of this start as a later one would hand it: "show", or
// "history DAY" for "--history DAY" ("history DAY restore N" with
// "--restore-run N"); the launcher's activation token with it.
InstanceRequest RequestOfThisStart(const std::string* historyDay, const std::string* restoreRun = nullptr);

class LaterStarts : public QObject {
 public:
  // instance must be the first start's; window is the editor's main window.
  LaterStarts(SingleInstance& instance, QWidget& window, HistoryKey& history);
  ~LaterStarts() override;

  // Carries out a request: now when the window is shown, else once it is.
  void Apply(const InstanceRequest& request);
  // The window has been shown: a request that came before is carried out.
  void WindowShown();

 private:
  void TakeWaiting();
  void BringForward(QWidget& widget, const std::string& token);

  SingleInstance& instance_;
  QWidget& window_;
  HistoryKey& history_;
  QSocketNotifier* notifier_ = nullptr;
  std::optional<InstanceRequest> pending_;
};

}  // namespace quill
