// Qt's standard dialogs speak Chinese once the translations are installed,
// whatever the locale (the test runs under the C locale, in English).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "ui_common/qt_translations.h"

namespace {

// The texts a user meets in the programs' standard dialogs.
QString MessageBoxButton(QMessageBox::StandardButton which) {
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  return box.button(which)->text();
}

QStringList SaveDialogButtons() {
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  QStringList texts;
  for (QAbstractButton* button : dialog.findChild<QDialogButtonBox*>()->buttons()) texts << button->text();
  return texts;
}

QString ReplaceQuestion() {
  return QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?");
}

TEST(QtTranslations, StandardDialogsSpeakChineseUnderAnEnglishLocale) {
  ASSERT_EQ(QLocale().language(), QLocale::English);
  ASSERT_EQ(MessageBoxButton(QMessageBox::Yes), "&Yes");  // before: Qt's own English
  ASSERT_TRUE(ui_common::InstallChineseQtTranslations(*QCoreApplication::instance()));
  EXPECT_EQ(MessageBoxButton(QMessageBox::Yes), QString::fromUtf8("是(&Y)"));
  EXPECT_EQ(MessageBoxButton(QMessageBox::No), QString::fromUtf8("否(&N)"));
  EXPECT_EQ(SaveDialogButtons(), (QStringList{QString::fromUtf8("保存(&S)"), QString::fromUtf8("取消")}));
  EXPECT_EQ(ReplaceQuestion(), QString::fromUtf8("%1 已存在。\n您想要替换它吗？"));
}

}  // namespace

int main(int argc, char** argv) {
  // The user's locale must not matter: run under the C locale.
  qputenv("LC_ALL", "C");
  qputenv("LANG", "C");
  qunsetenv("LANGUAGE");
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
