/*
 * Collects a line of text for each thing a window cuts off or has to scroll. After pending layout
 * work is done, survey() checks the visible widgets, then makes each tab page current in turn and
 * calls itself on that page to reach nested tab widgets. The results go into a set, because the
 * whole window is checked again after each switch and the same widget turns up repeatedly. They
 * are sorted at the end, as a QSet has no stable order.
 */
#include "ClippedContents.h"

#include "OpeningSize.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

QString nameOf(const QWidget *widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QLatin1Char(' ') + widget->objectName();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        name += QStringLiteral(" \"") + label->text().left(40) + QLatin1Char('"');
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        name += QStringLiteral(" \"") + button->text() + QLatin1Char('"');
    return name;
}

QString tooNarrow(const QWidget *widget, int needed)
{
    return QStringLiteral("%1: %2 px wide, needs %3").arg(nameOf(widget)).arg(widget->width()).arg(needed);
}

// Inner parts such as the line edit of a spin box or the buttons of a tab bar are judged through
// their owner. Scroll bars are left out by their own type, whatever their parent.
bool isPartOfAnotherWidget(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    return qobject_cast<const QAbstractSpinBox *>(parent) || qobject_cast<const QComboBox *>(parent)
        || qobject_cast<const QTabBar *>(parent) || qobject_cast<const QLineEdit *>(parent)
        || qobject_cast<const QScrollBar *>(widget);
}

// The text of a line edit must fit where the edit draws it.
int lineEditNeeds(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    // Without a frame the width must be 0, or the style would subtract a border that is not drawn.
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    // For an edit 200 px wide with a 192 px contents rectangle this gives 8 + 4 = 12, so a 190 px
    // text needs at least 202 px and is reported.
    const int chrome = edit->width() - contents.width() + 2 * 2; // the edit's own side margins
    // With another echo mode the drawn characters differ from text(), so only the size hint counts
    // then.
    const QString shown = edit->echoMode() == QLineEdit::Normal ? edit->text() : QString();
    return std::max(edit->sizeHint().width(), edit->fontMetrics().horizontalAdvance(shown) + chrome);
}

// The order of the casts matters: QHeaderView is itself a QAbstractItemView and would never reach
// its column check if the view branch came first.
void checkWidget(QWidget *widget, QSet<QString> &found)
{
    if (isPartOfAnotherWidget(widget))
        return;
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        if (const int needs = lineEditNeeds(edit); needs > edit->width())
            found.insert(tooNarrow(edit, needs));
    } else if (qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)
               || qobject_cast<QAbstractButton *>(widget)) {
        if (widget->sizeHint().width() > widget->width())
            found.insert(tooNarrow(widget, widget->sizeHint().width()));
    } else if (auto *label = qobject_cast<QLabel *>(widget)) {
        if (label->text().isEmpty())
            return;
        // A wrapped label adapts to its width by growing taller, so it is the height that can fall
        // short.
        if (label->wordWrap()) {
            if (const int needs = label->heightForWidth(label->width()); needs > label->height())
                found.insert(QStringLiteral("%1: %2 px high, needs %3").arg(nameOf(label)).arg(label->height()).arg(needs));
        } else if (label->sizeHint().width() > label->width()) {
            found.insert(tooNarrow(label, label->sizeHint().width()));
        }
    } else if (auto *bar = qobject_cast<QTabBar *>(widget)) {
        // QTabBar shows its scroll buttons, which are direct children, when the tabs do not fit.
        for (QToolButton *scroll : bar->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (scroll->isVisible())
                found.insert(nameOf(bar) + QStringLiteral(": scrolls its tabs"));
        }
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            // right() is the last pixel inside the tab: in a bar 300 px wide, 299 still fits and
            // 300 does not. A tab no wider than its bare text has no room for padding and counts
            // as cut too.
            if (tab.right() >= bar->width() || tab.width() <= bar->fontMetrics().horizontalAdvance(bar->tabText(i)))
                found.insert(QStringLiteral("%1: tab \"%2\" cut").arg(nameOf(bar), bar->tabText(i)));
        }
    } else if (auto *header = qobject_cast<QHeaderView *>(widget)) {
        if (header->orientation() != Qt::Horizontal)
            return;
        for (int i = 0; i < header->count(); ++i) {
            // Reported under the parent view's name, since the header itself seldom has a telling
            // one.
            if (!header->isSectionHidden(i) && header->sectionSize(i) < header->sectionSizeHint(i))
                found.insert(QStringLiteral("%1: column \"%2\" %3 px wide, needs %4")
                                 .arg(nameOf(header->parentWidget()),
                                      header->model()->headerData(i, Qt::Horizontal).toString())
                                 .arg(header->sectionSize(i))
                                 .arg(header->sectionSizeHint(i)));
        }
    } else if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
        if (view->horizontalScrollBar()->maximum() > 0)
            found.insert(nameOf(view) + QStringLiteral(": scrolls sideways"));
    } else if (auto *area = qobject_cast<QScrollArea *>(widget)) {
        if (area->horizontalScrollBar()->maximum() > 0)
            found.insert(nameOf(area) + QStringLiteral(": scrolls sideways"));
        if (area->verticalScrollBar()->maximum() > 0)
            found.insert(nameOf(area) + QStringLiteral(": scrolls down"));
    }
}

// Handling one round of events can post further ones, so a single pass might measure a
// half-finished layout.
void settle()
{
    // Layouts and scroll ranges follow in posted events.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Widgets on tab pages that are not current are invisible and skipped here; survey() brings them
// up later.
void checkShown(QWidget *window, QSet<QString> &found)
{
    const QString title = window->windowTitle();
    if (const int needs = OpeningSize::titleWidth(window); needs > window->width())
        found.insert(QStringLiteral("title \"%1\": window %2 px wide, needs %3").arg(title).arg(window->width()).arg(needs));
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->isVisible())
            checkWidget(widget, found);
    }
}

// The tab widgets within `scope` that no other tab widget within it holds.
QList<QTabWidget *> outermostTabs(QWidget *scope)
{
    QList<QTabWidget *> outermost;
    for (QTabWidget *tabs : scope->findChildren<QTabWidget *>()) {
        if (!tabs->isVisible())
            continue;
        bool nested = false;
        // The walk stops below `scope`, so a tab widget that holds `scope` itself does not make
        // this one nested.
        for (QWidget *above = tabs->parentWidget(); above && above != scope; above = above->parentWidget())
            nested = nested || qobject_cast<QTabWidget *>(above);
        if (!nested)
            outermost.append(tabs);
    }
    return outermost;
}

// For a window with three tabs, the second holding a tab widget with two pages, the window is
// checked 1 + 3 + 2 = 6 times. Nested tab widgets are found only while their page is current,
// because outermostTabs() skips invisible ones.
void survey(QWidget *window, QWidget *scope, QSet<QString> &found)
{
    checkShown(window, found);
    for (QTabWidget *tabs : outermostTabs(scope)) {
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            settle();
            survey(window, tabs->widget(i), found);
        }
        // Puts the page back that was current before, so the survey leaves the window as it found
        // it.
        tabs->setCurrentIndex(shown);
        settle();
    }
}

} // namespace

QStringList ClippedContents::of(QWidget *window)
{
    settle();
    QSet<QString> found;
    survey(window, window, found);
    QStringList sorted(found.begin(), found.end());
    sorted.sort();
    return sorted;
}
