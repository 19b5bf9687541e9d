/*
 * Drives WidgetDialogService end to end. Each test connects to the service's opened signal,
 * inspects the dialog it reports, and then schedules an answer with a zero-delay timer. That timer
 * fires inside the event loop that QCoro::waitFor spins while the awaited call is pending. init
 * builds a fresh, shown window and service before every test, and cleanup deletes both, so
 * connections made inside one test end with its service. The cases cover a two-button confirm, a
 * text prompt with and without hidden input, a file chooser's filters and a caller-supplied
 * dialog.
 */
#include "ui/WidgetDialogService.h"

#include <QCoroTask>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The widget dialogs are opened with open() and awaited; each case answers the
// dialog the service reports as opened.
class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A real, shown parent window gives the service somewhere to attach window-modal dialogs;
        // the confirm test expects Qt::WindowModal.
        window = new QWidget;
        window->resize(800, 600);
        window->show();
        service = new WidgetDialogService;
        service->setWindow(window);
    }
    void cleanup()
    {
        // Deleting the service disconnects the per-test lambdas, which captured that test's locals
        // by reference, so they cannot fire during a later test.
        delete service;
        delete window;
    }

    void confirm_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("expected");
        QTest::newRow("ok") << "确认" << true;
        QTest::newRow("cancel") << "取消" << false;
        // An empty press text matches no button, so the deferred handler falls through to an
        // Escape key press, which must count as a refusal.
        QTest::newRow("escape") << "" << false;
    }

    void confirm()
    {
        QFETCH(QString, press);
        QFETCH(bool, expected);
        QStringList buttonTexts;
        Qt::WindowModality modality = Qt::NonModal;
        // The lambda captures locals by reference; it only runs while waitFor below is still
        // waiting, so those locals are alive when it does.
        connect(service, &WidgetDialogService::opened, this, [&](QDialog *dialog, const QString &kind) {
            QCOMPARE(kind, QStringLiteral("confirm"));
            modality = dialog->windowModality();
            auto *box = qobject_cast<QMessageBox *>(dialog);
            for (QAbstractButton *b : box->buttons())
                buttonTexts << b->text();
            // The zero-delay timer runs the click on a later event-loop pass, after opened has
            // returned; using dialog as the context drops the timer if the dialog is destroyed
            // first.
            QTimer::singleShot(0, dialog, [box, press] {
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == press)
                        return b->click();
                QTest::keyClick(box, Qt::Key_Escape);
            });
        });
        const bool answer = QCoro::waitFor(service->confirm(QStringLiteral("确认"), QStringLiteral("你确定要关闭Velkor吗？"),
                                                             QStringLiteral("确认"), QStringLiteral("取消")));
        QCOMPARE(answer, expected);
        // Sorting makes the check independent of the order the message box lays out its buttons
        // in, which depends on the platform style.
        buttonTexts.sort();
        QCOMPARE(buttonTexts, (QStringList{QStringLiteral("取消"), QStringLiteral("确认")}));
        QCOMPARE(modality, Qt::WindowModal);
    }

    void askTextHiddenAndCancel()
    {
        QLineEdit::EchoMode echo = QLineEdit::Normal;
        QString placeholder;
        // accept is read when the deferred call runs, not when it is scheduled, so setting it to
        // false before the second prompt makes that prompt reject.
        bool accept = true;
        connect(service, &WidgetDialogService::opened, this, [&](QDialog *dialog, const QString &) {
            auto *field = dialog->findChild<QLineEdit *>();
            echo = field->echoMode();
            placeholder = field->placeholderText();
            QTimer::singleShot(0, dialog, [dialog, field, &accept] {
                field->setText(QStringLiteral("typed"));
                accept ? dialog->accept() : dialog->reject();
            });
        });
        // With true as the last argument, the field must use password echo and show the third
        // argument as its placeholder.
        auto typed = QCoro::waitFor(service->askText(QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("hint"), true));
        QCOMPARE(typed, std::optional<QString>(QStringLiteral("typed")));
        QCOMPARE(echo, QLineEdit::Password);
        QCOMPARE(placeholder, QStringLiteral("hint"));
        accept = false;
        // A rejected prompt yields nullopt even though text was typed into the field; with false,
        // the new dialog's field must be back to normal echo.
        QCOMPARE(QCoro::waitFor(service->askText(QStringLiteral("t"), {}, {}, false)), std::nullopt);
        QCOMPARE(echo, QLineEdit::Normal);
    }

    // The chooser offers exactly the given extensions and answers the chosen path.
    void openFileFilter()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("bg.png"));
        // Creates an empty file so the path the chooser is told to select exists on disk.
        QFile(picture).open(QIODevice::WriteOnly);
        QStringList filters;
        connect(service, &WidgetDialogService::opened, this, [&](QDialog *dialog, const QString &) {
            auto *chooser = qobject_cast<QFileDialog *>(dialog);
            filters = chooser->nameFilters();
            QTimer::singleShot(0, chooser, [chooser, picture] {
                chooser->selectFile(picture);
                QMetaObject::invokeMethod(chooser, "accept");
            });
        });
        const auto chosen = QCoro::waitFor(service->openFile(
            QStringLiteral("pick"), {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif")}));
        // The four extensions become one filter string holding all patterns, not one filter per
        // extension.
        QCOMPARE(filters, QStringList{QStringLiteral("(*.jpg *.jpeg *.png *.gif)")});
        QCOMPARE(chosen, std::optional<QString>(picture));
    }

    void execCustomDialog()
    {
        // The dialog is created without a parent; the opened handler expects the service to parent
        // it to the window.
        auto *dialog = new QDialog;
        connect(service, &WidgetDialogService::opened, this, [&](QDialog *d, const QString &kind) {
            QCOMPARE(kind, QStringLiteral("custom"));
            QCOMPARE(d->parentWidget(), window);
            QTimer::singleShot(0, d, &QDialog::accept);
        });
        QCOMPARE(QCoro::waitFor(service->exec(dialog, QStringLiteral("custom"))), int(QDialog::Accepted));
        // The opened handler above would fail on this kind, so the service must answer Rejected
        // for a non-dialog object without reporting it as opened.
        QCOMPARE(QCoro::waitFor(service->exec(this, QStringLiteral("not a dialog"))), int(QDialog::Rejected));
    }

private:
    QWidget *window = nullptr;
    WidgetDialogService *service = nullptr;
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
