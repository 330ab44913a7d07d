// Helpers of the desktop tests: answering the next modal dialog, waiting on conditions with an end, and
// saving what a widget shows as a picture.
#pragma once

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace desktop_test {

// Calls AAnswer with the next modal window as soon as it is shown (within 5 s). Returns a flag that says
// whether it was called.
inline std::shared_ptr<bool> AnswerNextModal(std::function<void(QWidget*)> AAnswer) {
    auto called = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    auto deadline = std::make_shared<int>(500);
    QObject::connect(timer, &QTimer::timeout, [timer, called, deadline, AAnswer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            *called = true;
            AAnswer(modal);
        } else if (--*deadline <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
    return called;
}

inline void Click(QWidget* AScope, const char* AName) {
    auto* b = AScope->findChild<QPushButton*>(AName);
    ASSERT_NE(b, nullptr) << AName;
    QTest::mouseClick(b, Qt::LeftButton);
}

inline QString LabelText(QWidget* AScope, const char* AName) {
    auto* l = AScope->findChild<QLabel*>(AName);
    return l ? l->text() : QString("<no %1>").arg(AName);
}

// Saves what the widget shows into the shots folder of the build.
inline std::string Shot(QWidget* AWidget, const std::string& AName) {
    QDir().mkpath(NIMBREL_DESKTOP_SHOTS);
    const std::string file = std::string(NIMBREL_DESKTOP_SHOTS) + "/" + AName + ".png";
    AWidget->grab().save(QString::fromStdString(file));
    return file;
}

}  // namespace desktop_test
