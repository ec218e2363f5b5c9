#include "OpeningSize.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMargins>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

// The longest title, in average characters, a window is widened for.
constexpr int TitleCharacters = 60;
// How long after its frame came a window manager may still place a window:
// it may place it anew once it learns the size asked for.
constexpr int SettlingMilliseconds = 1500;

QRect availableArea(const QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The window manager's frame around the window, as far as it is known. A
// frame that does not hold the window was read while the window manager was
// still making it: it is not known yet.
QMargins frameMargins(const QWidget *window)
{
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    if (!outer.contains(inner))
        return {};
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// Whether windows get their frame only after they first show: the frame
// margins read zero until then. Platforms without a window manager draw no
// frame at all.
bool framedLater()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

OpeningSize::OpeningSize(QWidget *window) : QObject(window)
{
    window->installEventFilter(this);
}

void OpeningSize::keep(QWidget *window)
{
    new OpeningSize(window);
}

int OpeningSize::titleWidth(const QWidget *window)
{
    // Title bars are drawn by the window manager; most set the title in a
    // bold face, beside an icon and three buttons about a title bar high.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QStyle *style = window->style();
    const int buttons = 4 * style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const int edges = 2 * style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    // A title holds names from outside (a file's, a coffee's): past a long
    // line the window manager elides it, and the window is not widened.
    const QFontMetrics metrics(font);
    const int title = std::min(metrics.horizontalAdvance(window->windowTitle()),
                               TitleCharacters * metrics.averageCharWidth());
    return title + buttons + edges;
}

QSize OpeningSize::forContents(const QWidget *window)
{
    QSize size = window->size().expandedTo(window->sizeHint());
    size.setWidth(std::max(size.width(), titleWidth(window)));
    size = size.expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
    if (const QRect area = availableArea(window); area.isValid())
        size = size.boundedTo(area.marginsRemoved(frameMargins(window)).size());
    return size;
}

void OpeningSize::fitWithinScreen(QWidget *window)
{
    const QRect area = availableArea(window);
    QRect frame = window->frameGeometry();
    if (!area.isValid() || area.contains(frame))
        return;
    const QMargins margins = frameMargins(window);
    frame.setSize(frame.size().boundedTo(area.size()));
    // Keep what the window was given as far as the screen allows.
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() + 1 - frame.width()));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() + 1 - frame.height()));
    window->setGeometry(frame.marginsRemoved(margins));
}

bool OpeningSize::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != parent())
        return QObject::eventFilter(watched, event);
    auto *window = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::Show:
        if (m_shown)
            break;
        m_shown = true;
        // Qt sized a window nobody sized to its size hint just before this,
        // and then forgot that it did: such a window still reads as unsized.
        if (window->testAttribute(Qt::WA_Resized))
            fitWithinScreen(window);
        else
            window->resize(forContents(window));
        if (!frameMargins(window).isNull() || !framedLater())
            finish(window);
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // The window manager moves a window into its frame once it made one.
        if (m_shown && !frameMargins(window).isNull())
            settle(window);
        break;
    case QEvent::Hide:
        // Shown again, the window keeps what the operator made of it.
        if (m_shown)
            finish(window);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void OpeningSize::settle(QWidget *window)
{
    if (!m_framed.isValid()) {
        m_framed.start();
        // Past the moment, whatever comes is the operator's.
        QTimer::singleShot(SettlingMilliseconds, this, [this, window] { finish(window); });
    }
    if (m_framed.elapsed() > SettlingMilliseconds)
        finish(window);
    else
        fitWithinScreen(window);
}

void OpeningSize::finish(QWidget *window)
{
    window->removeEventFilter(this);
    deleteLater();
}
