#include "tests/scanner_dialog/dialog_test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <memory>

#include "scanner_dialog/mac_app.h"

using namespace scanner_dialog;

namespace {

QTemporaryDir* homeDir = nullptr;

// Made in SetUp, not at load time: test discovery runs the binary without
// a display and must not need one.
class DialogTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A child that a death test starts shares its parent's home, and so the
    // parent's single-instance lock.
    QByteArray home = qgetenv("LANTROVA_DIALOG_TEST_HOME");
    if (home.isEmpty()) {
      homeDir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/lantrova-dialog-test-XXXXXX"));
      home = homeDir->path().toUtf8();
      qputenv("LANTROVA_DIALOG_TEST_HOME", home);
    }
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/config");
    qputenv("XDG_RUNTIME_DIR", home);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The test's own argv[0]: the program takes its name from it.
    static int argc = 1;
    static char* argv[] = {program_invocation_name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
    SetUpProfile();
  }
  void TearDown() override {
    app.reset();
    delete homeDir;
    homeDir = nullptr;
  }

 private:
  std::unique_ptr<QApplication> app;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new DialogTestEnvironment);

}  // namespace

QString TestHomeDirectory() { return QString::fromUtf8(qgetenv("LANTROVA_DIALOG_TEST_HOME")); }

DialogServices LabDialogServices() {
  DialogServices services = SystemDialogServices();
  services.bannerWait = [](uint32_t, std::stop_token) { return false; };
  return services;
}

MessageBoxRecorder::MessageBoxRecorder() {
  previous = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
    boxes.push_back(request);
    if (!answers.empty()) {
      const BoxAnswer answer = answers.front();
      answers.pop_front();
      return answer;
    }
    return request.buttons == BoxButtons::kYesNo ? BoxAnswer::kNo : BoxAnswer::kOk;
  });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxHandler(previous); }

QStringList MessageBoxRecorder::Texts() const {
  QStringList texts;
  for (const MessageBoxRequest& box : boxes) texts.append(box.text);
  return texts;
}
