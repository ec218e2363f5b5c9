#include "OpeningSize.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMainWindow>
#include <QMargins>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The longest title, in average characters, a window is widened for.
constexpr int TitleCharacters = 60;
// How long after its frame came a window manager may still place a window:
// it may place it anew once it learns the size asked for.
constexpr int SettlingMilliseconds = 1500;
// Under X11 the frame's margins may come with no move or resize of the
// window (they are a property the window manager sets): they are looked at
// this often too, for as long as a busy window manager may take to frame a
// window.
constexpr int FrameLookMilliseconds = 50;
constexpr int FrameWaitMilliseconds = 20000;

// At a fractional scale the screen's area and the frame margins are device
// pixels rounded to logical ones, and a window's logical position and size
// are each rounded to device pixels again: a frame that fits in logical
// pixels may end a device pixel past the screen (at 1.5, a 496-pixel window
// in a frame of 13 and 3 made 769 device pixels on a 768-pixel screen). The
// span of one axis, in logical pixels, within which a frame with these
// margins lies on the screen's device pixels whichever way each was rounded.
std::pair<int, int> deviceFit(int start, int size, int before, int after, int origin, qreal ratio)
{
    // The device pixels a logical value rounded from may have been.
    const auto most = [ratio](int value) { return int(std::ceil((value + 0.5) * ratio)) - 1; };
    const auto least = [ratio](int value) { return int(std::ceil((value - 0.5) * ratio)); };
    const int areaStart = most(start - origin);
    const int areaEnd = least(start - origin) + least(size);
    // Half a device pixel each for the window's position and size.
    const int windowStart = int(std::ceil((areaStart + most(before) + 0.5) / ratio));
    const int windowEnd = int(std::floor((areaEnd - most(after) - 1) / ratio));
    return {origin + windowStart - before, origin + windowEnd + after};
}

// The logical area a frame with these margins fits within.
QRect availableArea(const QWidget *window, const QMargins &margins)
{
    const QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect area = screen->availableGeometry();
    const qreal ratio = screen->devicePixelRatio();
    if (std::abs(ratio - std::round(ratio)) < 0.001)
        return area; // whole device pixels to a logical one: nothing is rounded
    const QPoint origin = screen->geometry().topLeft();
    const auto [left, right] =
        deviceFit(area.left(), area.width(), margins.left(), margins.right(), origin.x(), ratio);
    const auto [top, bottom] =
        deviceFit(area.top(), area.height(), margins.top(), margins.bottom(), origin.y(), ratio);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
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
    m_frameLook.setInterval(FrameLookMilliseconds);
    connect(&m_frameLook, &QTimer::timeout, this, [this, window] {
        if (!frameMargins(window).isNull())
            settle(window);
        else if (m_shownAt.elapsed() > FrameWaitMilliseconds)
            finish(window); // no window manager frames it
    });
}

void OpeningSize::keep(QWidget *window)
{
    new OpeningSize(window);
}

void OpeningSize::growToContents(QWidget *window)
{
    if (auto *helper = window->findChild<OpeningSize *>(QString(), Qt::FindDirectChildrenOnly))
        helper->m_growToContents = true;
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
    const QMargins margins = frameMargins(window);
    if (const QRect area = availableArea(window, margins); area.isValid())
        size = size.boundedTo(area.marginsRemoved(margins).size());
    return size;
}

QSize OpeningSize::wholeContents(const QWidget *window)
{
    const auto *main = qobject_cast<const QMainWindow *>(window);
    const auto *scroll = main ? qobject_cast<const QScrollArea *>(main->centralWidget()) : nullptr;
    const QWidget *contents = scroll ? scroll->widget() : nullptr;
    if (!contents)
        return window->size().expandedTo(window->sizeHint());
    // Laid out at the size it was given: as wide as its contents need at
    // the least, and as high as they need at that width (a notice wraps).
    QSize size = window->size();
    const QSize room = scroll->maximumViewportSize();
    const int width = std::max(room.width(), contents->minimumSizeHint().width());
    const int height = contents->hasHeightForWidth() ? contents->heightForWidth(width) : contents->sizeHint().height();
    size += QSize(width - room.width(), std::max(0, height - room.height()));
    return size;
}

void OpeningSize::fitWithinScreen(QWidget *window)
{
    const QMargins margins = frameMargins(window);
    const QRect area = availableArea(window, margins);
    QRect frame = window->frameGeometry();
    if (!area.isValid() || area.contains(frame))
        return;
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
        if (!window->testAttribute(Qt::WA_Resized)) {
            window->resize(forContents(window));
        } else {
            if (m_growToContents)
                window->resize(wholeContents(window));
            fitWithinScreen(window);
        }
        if (!frameMargins(window).isNull() || !framedLater()) {
            finish(window);
        } else {
            m_shownAt.start();
            m_frameLook.start();
        }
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
    m_frameLook.stop();
    window->removeEventFilter(this);
    deleteLater();
}
