/*
 * Builds the frameless root window as a row of a fixed-width menu column and a stretching page
 * area, each with an empty vertical layout that placeContent refills. The drag strip, resize
 * border, notice bar and window buttons sit over them. rebuild reloads the background picture
 * named by the store's "bg" configuration, and paintEvent draws the picture or the sidebar colour.
 * Closing is intercepted: closeEvent starts askToClose, which asks through DialogService and, on
 * confirmation, flushes the store and calls m_exit.
 */
#include "app/Velkor.h"

#include "app/DialogService.h"
#include "app/DragStrip.h"
#include "app/InitialBinding.h"
#include "app/Log.h"
#include "app/Registry.h"
#include "app/ResizeBorder.h"
#include "app/WindowButtons.h"
#include "settings/Appearance.h"
#include "store/HostStorage.h"
#include "ui/NoticeBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

Velkor::Velkor(HostStorage *store, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_store(store ? store : Registry::instance().find<HostStorage>())
{
    // With no store passed and none in the Registry, m_store is null and later calls dereference
    // it.
    Q_ASSERT(m_store);
    setWindowTitle(QStringLiteral("Velkor"));
    // Together with the Source-mode fill in paintEvent, this lets the alpha of the sidebar colour
    // reach the screen.
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumSize(640, 400);
    resize(InitialWidth, InitialHeight);

    // The root view runs the registration step once more; everything is
    // registered already, so only the stored look is applied again.
    if (!store)
        InitialBinding::dependencies();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_left = new QWidget(this);
    m_left->setObjectName(QStringLiteral("leftSide"));
    m_left->setFixedWidth(MenuWidth);
    m_right = new QWidget(this);
    m_right->setObjectName(QStringLiteral("rightSide"));
    for (QWidget *area : {m_left, m_right}) {
        auto *layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    row->addWidget(m_left);
    row->addWidget(m_right, 1);

    // Both filters are built on m_right, so the strip and the border cover only the page area, not
    // the menu column.
    m_drag = new DragStrip(m_right);
    m_resize = new ResizeBorder(m_right);
    m_notices = new NoticeBar(this);
    m_buttons = new WindowButtons(this);

    // Default exit; setExitFunction replaces it.
    m_exit = [](int code) { QCoreApplication::exit(code); };

    // A configuration change rebuilds, which may reload the picture; a sidebar colour change only
    // repaints.
    connect(&m_store->configs, &Observable::changed, this, &Velkor::rebuild);
    connect(&Appearance::instance().sidebarColor, &Observable::changed, this, qOverload<>(&QWidget::update));
    rebuild();
}

Velkor::~Velkor() = default;

void Velkor::placeContent(QWidget *area, QWidget *view)
{
    QLayout *layout = area->layout();
    // Deletes every widget already in the area along with its layout item; a null view leaves the
    // area empty.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (view)
        layout->addWidget(view);
}

void Velkor::setLeftContent(QWidget *view)
{
    placeContent(m_left, view);
}

void Velkor::setRightContent(QWidget *view)
{
    placeContent(m_right, view);
    // Re-raised after each new page view so the notice bar stays on top of it.
    m_notices->raise();
}

void Velkor::rebuild()
{
    const QString path = m_store->configs.value(QStringLiteral("bg")).toString();
    // A failed read leaves m_picture null, so the same non-empty path is tried again at the next
    // rebuild.
    if (path != m_picturePath || (!path.isEmpty() && m_picture.isNull())) {
        m_picturePath = path;
        m_picture = QPixmap();
        if (!path.isEmpty()) {
            QImageReader reader(path);
            // Applies the image's stored orientation while reading.
            reader.setAutoTransform(true);
            const QImage image = reader.read();
            if (image.isNull())
                qCInfo(lcUi) << "background picture cannot be read:" << reader.errorString();
            else
                m_picture = QPixmap::fromImage(image);
        }
    }
    update();
    emit rebuilt();
}

void Velkor::centerOnScreen()
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame(QPoint(), size());
    // Centres on the available geometry of the window's own screen, or of the primary screen when
    // it has none.
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void Velkor::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_picture.isNull()) {
        // Cover the window, keep the proportions, crop what overflows, centred.
        const QSize scaled = m_picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(target, m_picture);
        return;
    }
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), QColor::fromRgba(Appearance::instance().sidebarColor()));
}

void Velkor::changeEvent(QEvent *event)
{
    // Each activation runs rebuild, which retries an unreadable picture.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        rebuild();
    QWidget::changeEvent(event);
}

void Velkor::closeEvent(QCloseEvent *event)
{
    if (!m_preventClose) {
        event->accept();
        return;
    }
    // The window stays open while the dialog is up; m_asking stops repeated close requests from
    // opening a second dialog.
    event->ignore();
    if (!m_asking)
        askToClose();
}

QCoro::Task<void> Velkor::askToClose()
{
    DialogService *dialogs = DialogService::get();
    // Without a DialogService the close is ignored and nothing is asked.
    if (!dialogs)
        co_return;
    m_asking = true;
    QPointer<Velkor> self(this);
    // Shown as they are, without the translation lookup.
    const bool confirmed = co_await dialogs->confirm(QStringLiteral("确认"), QStringLiteral("你确定要关闭Velkor吗？"),
                                                     QStringLiteral("确认"), QStringLiteral("取消"));
    // The window may be destroyed during the await; the QPointer check keeps the code from
    // touching it afterwards.
    if (!self)
        co_return;
    m_asking = false;
    if (!confirmed)
        co_return;
    qCInfo(lcApp) << "close confirmed; completing pending writes";
    // Pending store writes complete before the exit function runs.
    m_store->flush();
    m_exit(0);
}
