/*
 * Paints the graph in layers, each kept until what it shows changes. currentLayout() places axes
 * and labels, currentBackdrop() draws the axes and the reference batches into images, and
 * refreshLive() brings the live batch, the first of the model, up to date in m_composed.
 * paintEvent() runs these in that order, copies the composed image and adds the recording marker,
 * which is in none of the images. Setters only store and call update(); staleness is found later
 * by comparing keys and generation numbers. Functions that read m_laidOut directly need a layout
 * made beforehand.
 */
#include "GraphWidget.h"

#include "Batch.h"
#include "GraphLayout.h"
#include "MultiBatchModel.h"
#include "NoteBoxStack.h"
#include "ValueChange.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Plain text keeps a label with markup characters literal. Preparing it with the font does the
// text layout here, once, instead of at the first draw.
QStaticText laidOutText(const QString &text, const QFont &font)
{
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.prepare(QTransform(), font);
    return laidOut;
}

// The labels keep the order of the ticks, because paintAxes() pairs them by index.
QList<QStaticText> laidOutLabels(const QList<GraphLayout::Tick> &ticks, const QFont &font)
{
    QList<QStaticText> labels;
    labels.reserve(ticks.size());
    for (const GraphLayout::Tick &tick : ticks)
        labels.append(laidOutText(tick.label, font));
    return labels;
}

// The colours and types of a batch's columns, which it draws by.
QList<quint64> looksOf(const Batch &batch)
{
    QList<quint64> looks;
    looks.reserve(batch.columns());
    // The colour fills bits 8 to 39 and the type the low byte, so one number compares both: opaque
    // red 0xffff0000 with type 2 gives 0xffff000002. A type above 255 would run into the colour
    // bits.
    for (int c = 0; c < batch.columns(); ++c)
        looks.append(quint64(batch.columnColor(c).rgba()) << 8 | quint64(batch.columnType(c)));
    return looks;
}

// The pointers serve only for comparison: refreshLive() sees by them that a column was added,
// removed or replaced.
QList<const BatchColumn *> columnsOf(const Batch &batch)
{
    QList<const BatchColumn *> columns;
    columns.reserve(batch.columns());
    for (int c = 0; c < batch.columns(); ++c)
        columns.append(batch.column(c));
    return columns;
}

// The whole pixels of `area` inside `bounds`. A reading far off the scale
// puts points at infinity, and their extent comes out infinite or not a
// number: such an edge stands for the edge of the bounds, so that nothing
// outside the range of int is converted.
QRect alignedWithin(const QRectF &area, const QRect &bounds)
{
    const QRectF limits(bounds);
    // The test for NaN has to come first, since std::clamp() would hand a NaN back unchanged.
    // Infinite values are clamped: within 600 pixels of width a left edge of minus infinity
    // becomes 0, and a right edge that is NaN becomes 600.
    const auto within = [](qreal v, qreal low, qreal high, qreal ifUnknown) {
        return std::isnan(v) ? ifUnknown : std::clamp(v, low, high);
    };
    const qreal left = within(area.left(), limits.left(), limits.right(), limits.left());
    const qreal top = within(area.top(), limits.top(), limits.bottom(), limits.top());
    const qreal right = within(area.right(), limits.left(), limits.right(), limits.right());
    const qreal bottom = within(area.bottom(), limits.top(), limits.bottom(), limits.bottom());
    // Rounds outwards, so partly covered pixels are included: 10.4 to 20.2 becomes 10 to 21.
    return QRectF(QPointF(left, top), QPointF(right, bottom)).toAlignedRect();
}

} // namespace

GraphWidget::GraphWidget(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(300, 100);
    // Every paint covers its whole area, background included.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize GraphWidget::sizeHint() const
{
    return {600, 150};
}

void GraphWidget::setDuration(int s)
{
    // No layout is discarded here. layoutIsCurrent() and the backdrop key compare the whole scale,
    // so the next paint notices the change; the other scale setters rely on the same.
    m_scale.duration = s;
    update();
}

void GraphWidget::setDurationInterval(int s)
{
    m_scale.durationInterval = s;
    update();
}

void GraphWidget::setValueMin(int value)
{
    m_scale.valueMin = value;
    update();
}

void GraphWidget::setValueMax(int value)
{
    m_scale.valueMax = value;
    update();
}

void GraphWidget::setValueInterval(int value)
{
    m_scale.valueInterval = value;
    update();
}

void GraphWidget::setSeriesType(SeriesType type)
{
    m_seriesType = type;
    update();
}

void GraphWidget::setPenWidth(double width)
{
    m_penWidth = width;
    update();
}

void GraphWidget::setRecording(bool r)
{
    // The marker is in no kept image, so switching it on or off needs a repaint but no redrawn
    // backdrop.
    m_recording = r;
    update();
}

void GraphWidget::setRecordingTime(qlonglong t)
{
    moveMarker(m_recordingTime, t);
}

// `setting` refers to one of the two members whose sum places the marker, m_recordingTime or
// m_liveTranslation. With a translation of 30000 and a time of 60000 the marker stands at 90000,
// whichever of them moved.
void GraphWidget::moveMarker(qint64 &setting, qint64 value)
{
    // Has to be taken before the assignment, because currentMarkerStrip() reads the member that
    // `setting` refers to.
    const std::optional<QRect> before = currentMarkerStrip();
    if (!assignChanged(setting, value) || !m_recording)
        return; // without recording there is no marker to move
    // Only the marker moved: its old and new strips are all that change.
    const std::optional<QRect> after = currentMarkerStrip();
    // A strip is missing when the layout is stale or not paintable; the old position is then
    // unknown and the whole widget is repainted.
    if (before && after) {
        update(*before);
        update(*after);
    } else {
        update();
    }
}

void GraphWidget::setNoteRadius(int r)
{
    if (assignChanged(m_noteRadius, r))
        update();
}

void GraphWidget::setShowNotes(bool show)
{
    if (assignChanged(m_showNotes, show))
        update();
}

void GraphWidget::setLiveTranslation(qlonglong t)
{
    moveMarker(m_liveTranslation, t);
}

void GraphWidget::setModel(MultiBatchModel *model)
{
    // Setting the same model again keeps its connection, and Qt::UniqueConnection below stops a
    // second one from being added.
    if (m_model && m_model != model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    update();
    // Every change of the batches repaints what it changed, coalesced by
    // update().
    if (model)
        connect(model, &MultiBatchModel::dataUpdate, this, &GraphWidget::batchesChanged,
                Qt::UniqueConnection);
    watchBatches();
}

// Gives each batch not seen before a revision and connects to it once; an entry in m_revisions
// marks it as watched. A batch stays watched until it is destroyed, even after it has left the
// model.
void GraphWidget::watchBatches()
{
    if (!m_model)
        return;
    const QList<Batch *> batches = m_model->batches();
    for (Batch *batch : batches) {
        if (!batch || m_revisions.contains(batch))
            continue;
        m_revisions.insert(batch, ++m_lastRevision);
        connect(batch, &Batch::maxTimeChanged, this,
                [this, batch] { m_revisions[batch] = ++m_lastRevision; });
        // A colour changes no data: nothing else would repaint it.
        connect(batch, &Batch::columnColorChanged, this, &GraphWidget::batchesChanged);
        // A cleared or loaded batch starts anew: what the live drawing
        // sampled of it before no longer holds, however far it has grown.
        const auto forgetLive = [this, batch] {
            if (m_live && m_live->batch == batch)
                m_live.reset();
        };
        connect(batch, &Batch::cleared, this, forgetLive);
        connect(batch, &Batch::batchLoaded, this, forgetLive);
        // The batch is already being torn down here, so its pointer serves only as a key and is
        // not dereferenced. A later batch at the same address gets a fresh revision, as the
        // counter never goes back.
        connect(batch, &QObject::destroyed, this, [this, batch, forgetLive] {
            m_revisions.remove(batch);
            // Another batch may come to live at the same address.
            forgetLive();
        });
    }
}

// Revisions start at 1, so 0 stands for a batch that is not watched.
quint64 GraphWidget::revisionOf(const Batch *batch) const
{
    return m_revisions.value(batch, 0);
}

void GraphWidget::batchesChanged()
{
    watchBatches();
    // Without a matching backdrop, or while hidden, the work is left to the next paint. When the
    // key matches, axes and references still hold and only the live batch can need drawing.
    if (!isVisible() || !m_backdrop || m_backdrop->key != backdropKey()) {
        update();
        return;
    }
    // The image is updated at once, and the region is reported only this one time: a second call
    // returns just what changed since. It therefore has to be passed on to update().
    const QRegion changed = refreshLive(*m_backdrop);
    if (!changed.isEmpty())
        update(changed);
}

std::optional<QRect> GraphWidget::currentMarkerStrip() const
{
    // layoutIsCurrent() also checks that a layout exists, so it must stand before the access to
    // m_laidOut.
    if (!m_recording || !layoutIsCurrent() || !m_laidOut->layout.isPaintable())
        return std::nullopt;
    return markerStrip(m_liveTranslation + m_recordingTime);
}

QRect GraphWidget::markerStrip(qint64 time) const
{
    // The marker's one-pixel line, antialiased, with room to spare.
    const GraphLayout &layout = m_laidOut->layout;
    const int x = layout.markerX(time);
    // For x = 100 the strip covers columns 97 to 103. With the plot from 10 to 110 it covers rows
    // 7 to 113, three pixels beyond either end.
    return {x - 3, layout.top() - 3, 7, layout.plotHeight() + 7};
}

void GraphWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Has to run first: it renews the layout and the backdrop that everything below reads.
    const Backdrop *backdrop = currentBackdrop();
    if (!backdrop) {
        paintBackground(painter, rect());
        return;
    }
    const GraphLayout &layout = m_laidOut->layout;
    const QRegion &region = event->region();
    // A change that came before its announcement is shown in full.
    const QRegion missed = refreshLive(*backdrop) - region;
    // Changes inside the region are shown by the copy below; those outside it need a paint of
    // their own.
    if (!missed.isEmpty())
        update(missed);

    for (const QRect &area : region) {
        painter.setClipRect(area);
        painter.drawImage(QPointF(0, 0), m_composed);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The marker lies between the axes and the batches: its strip is drawn
    // again in that order.
    if (const std::optional<QRect> strip = currentMarkerStrip();
        strip && region.intersects(*strip)) {
        // In the composed image the curves already lie on the axes, so the marker cannot be
        // slipped beneath them. The strip starts again from the bare axes.
        painter.setClipRect(*strip);
        painter.drawImage(QPointF(0, 0), backdrop->axes);
        const int x = layout.markerX(m_liveTranslation + m_recordingTime);
        painter.drawLine(x, layout.top(), x, layout.bottom());
        // The strip reaches beyond the plot, where curves must not show.
        const QRect plotStrip = *strip & layout.plotRect();
        painter.setClipRect(plotStrip);
        for (const BatchDrawing &reference : backdrop->references)
            reference.draw(painter, plotStrip);
        if (m_live)
            m_live->drawing.draw(painter, plotStrip);
    }
}

void GraphWidget::paintWhole(QPainter &painter)
{
    // The background covers every device pixel, also a last one that lies
    // partly outside at a fractional scale: antialiased it would be blended.
    paintBackground(painter, rect());
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Also needed for its effect: paintAxes() reads the layout that this call brings up to date.
    const GraphLayout &layout = currentLayout();
    if (!layout.isPaintable())
        return;
    BatchDrawing::Style style = drawingStyle();
    style.initialPen = painter.pen();

    paintAxes(painter);
    if (m_recording) {
        const int x = layout.markerX(m_liveTranslation + m_recordingTime);
        painter.drawLine(x, layout.top(), x, layout.bottom());
    }

    painter.setClipRect(layout.plotRect(), Qt::ReplaceClip);
    if (!m_model)
        return;
    // One stack serves all batches, so the order in which the drawings are made matters for the
    // boxes; currentBackdrop() and refreshLive() follow the same order.
    NoteBoxStack noteBoxes;
    const QList<Batch *> batches = m_model->batches();
    const auto text = [this](const QString &t) { return noteText(t); };
    // The first batch is the live one: drawn last, on top.
    for (auto batch = batches.crbegin(); batch != batches.crend(); ++batch) {
        if (*batch)
            BatchDrawing(layout, **batch, style, noteBoxes, text).draw(painter);
    }
}

// Whatever the backdrop images depend on has to be compared here and filled in by backdropKey(),
// or a change of it would leave an old picture. Recording state, recording time and live
// translation are absent because they only affect the marker. The live batch counts by address
// alone, since its data is not in the backdrop.
bool GraphWidget::Backdrop::Key::operator==(const Key &other) const
{
    return scale == other.scale && size == other.size
        && devicePixelRatio == other.devicePixelRatio && font == other.font
        && paletteKey == other.paletteKey && seriesType == other.seriesType
        && penWidth == other.penWidth && noteRadius == other.noteRadius
        && showNotes == other.showNotes && model == other.model && live == other.live
        && references == other.references;
}

GraphWidget::Backdrop::Key GraphWidget::backdropKey() const
{
    Backdrop::Key key;
    key.scale = m_scale;
    key.size = size();
    key.devicePixelRatio = devicePixelRatioF();
    key.font = font();
    key.paletteKey = palette().cacheKey();
    key.seriesType = m_seriesType;
    key.penWidth = m_penWidth;
    key.noteRadius = m_noteRadius;
    key.showNotes = m_showNotes;
    key.model = m_model;
    if (!m_model)
        return key;
    const QList<Batch *> batches = m_model->batches();
    if (!batches.isEmpty())
        key.live = batches.first();
    // Index 0 is the live batch. Its growth must not change the key, or each reading would redraw
    // the references.
    for (qsizetype i = 1; i < batches.size(); ++i) {
        if (const Batch *batch = batches.at(i))
            key.references.append({batch, revisionOf(batch), looksOf(*batch)});
    }
    return key;
}

const GraphWidget::Backdrop *GraphWidget::currentBackdrop()
{
    const GraphLayout &layout = currentLayout();
    if (!layout.isPaintable())
        return nullptr;
    // Comes before the key: an unwatched batch would enter it with revision 0, get a real one
    // later, and force a needless redraw.
    watchBatches();
    Backdrop::Key key = backdropKey();
    if (m_backdrop && m_backdrop->key == key)
        return &*m_backdrop;

    // The new number makes both m_live and m_composed stale, as each remembers the generation it
    // was made for.
    ++m_backdropGeneration;
    m_backdrop.reset();
    Backdrop backdrop;
    backdrop.key = std::move(key);
    backdrop.axes = blankImage();
    {
        QPainter painter(&backdrop.axes);
        setUpPainter(painter);
        paintBackground(painter, rect());
        painter.setRenderHint(QPainter::Antialiasing, true);
        paintAxes(painter);
    }
    // The painter on the axes has ended with the block above, before its image is copied. The bare
    // axes stay available for the marker strip.
    backdrop.withBatches = backdrop.axes.copy();
    if (m_model) {
        QPainter painter(&backdrop.withBatches);
        setUpPainter(painter);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setClipRect(layout.plotRect());
        const BatchDrawing::Style style = drawingStyle();
        const auto text = [this](const QString &t) { return noteText(t); };
        const QList<Batch *> batches = m_model->batches();
        // From the last to the second: the first one is the live batch.
        for (qsizetype i = batches.size() - 1; i >= 1; --i) {
            if (const Batch *batch = batches.at(i)) {
                // The drawing is kept as well as painted, so that paintEvent() can draw it over
                // the marker again.
                backdrop.references.append(
                    BatchDrawing(layout, *batch, style, backdrop.noteBoxes, text));
                backdrop.references.constLast().draw(painter);
            }
        }
    }
    m_backdrop = std::move(backdrop);
    return &*m_backdrop;
}

// Ends in one of three ways: nothing changed and an empty region, a stretch added to the live
// curve and its area, or everything drawn anew and the whole widget. Needs a current layout and
// the backdrop of the current generation.
QRegion GraphWidget::refreshLive(const Backdrop &backdrop)
{
    const GraphLayout &layout = m_laidOut->layout;
    const Batch *live = m_model && !m_model->batches().isEmpty() ? m_model->batches().first()
                                                                   : nullptr;
    if (!live) {
        const bool changed = m_live.has_value() || m_composedGeneration != m_backdropGeneration;
        // Dropped before compose(), which would otherwise draw the former live batch again.
        m_live.reset();
        if (!changed)
            return {};
        compose(backdrop, rect());
        return QRegion(rect());
    }
    const QList<quint64> looks = looksOf(*live);
    const QList<const BatchColumn *> columns = columnsOf(*live);
    // The curve may be extended only if all that was drawn still holds: same batch, backdrop,
    // translation, looks and columns, an end that has not moved back, and settled notes. Any
    // difference leads to the full drawing below.
    if (m_live && m_live->batch == live && m_live->backdropGeneration == m_backdropGeneration
        && m_composedGeneration == m_backdropGeneration
        && m_live->translation == live->translation() && m_live->looks == looks
        && m_live->columns == columns && live->maxTime() >= m_live->maxTime
        && m_live->drawing.notesSettled(*live)) {
        // No value means that the drawing could not be extended and falls through to the full one;
        // a null rectangle means that there is nothing to repaint.
        if (const std::optional<QRectF> changed = m_live->drawing.extend(layout, *live)) {
            m_live->maxTime = live->maxTime();
            if (changed->isNull())
                return {};
            // Room for the pen's width and its caps, and for antialiasing.
            const int margin = qMax(1, int(m_penWidth)) + 3;
            // A pen width of 2 gives a margin of 5 pixels, a width of 0 one of 4. The extent is
            // bounded before it is widened, so adding the margin stays within the range of int.
            const QRect area =
                alignedWithin(*changed, rect()).adjusted(-margin, -margin, margin, margin)
                & layout.plotRect();
            compose(backdrop, area);
            return area;
        }
    }
    // A copy, so that the live batch's boxes never enter the backdrop and each rebuild starts from
    // those of the references alone.
    NoteBoxStack noteBoxes = backdrop.noteBoxes;
    const auto text = [this](const QString &t) { return noteText(t); };
    m_live = Live{live,
                  m_backdropGeneration,
                  live->translation(),
                  live->maxTime(),
                  looks,
                  columns,
                  BatchDrawing(layout, *live, drawingStyle(), noteBoxes, text)};
    compose(backdrop, rect());
    return QRegion(rect());
}

void GraphWidget::compose(const Backdrop &backdrop, const QRect &area)
{
    // An image of another generation or size is replaced as a whole. Otherwise only `area` is
    // restored from the backdrop, which wipes the live batch there.
    if (m_composedGeneration != m_backdropGeneration
        || m_composed.size() != backdrop.withBatches.size()) {
        m_composed = backdrop.withBatches.copy();
        m_composedGeneration = m_backdropGeneration;
    } else {
        // This painter ends with the branch, before the next one opens on the same image; an image
        // takes only one painter at a time.
        QPainter painter(&m_composed);
        painter.setClipRect(area);
        painter.drawImage(QPointF(0, 0), backdrop.withBatches);
    }
    if (!m_live)
        return;
    QPainter painter(&m_composed);
    setUpPainter(painter);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Drawing has to stay within the area just restored: antialiased edges blended a second time
    // over kept pixels would come out heavier.
    const QRect clip = area & m_laidOut->layout.plotRect();
    painter.setClipRect(clip);
    m_live->drawing.draw(painter, clip);
}

BatchDrawing::Style GraphWidget::drawingStyle() const
{
    BatchDrawing::Style style;
    style.seriesType = m_seriesType;
    style.penWidth = m_penWidth;
    style.noteRadius = m_noteRadius;
    style.showNotes = m_showNotes;
    // The pen a painter on the widget starts with.
    style.initialPen = QPen(palette().brush(foregroundRole()), 1);
    return style;
}

QImage GraphWidget::blankImage() const
{
    const qreal ratio = devicePixelRatioF();
    // The size is in device pixels, rounded: 301 at a ratio of 1.5 gives 452. The pixels are
    // undefined until painted, so the caller has to fill the image first.
    QImage image((QSizeF(size()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    // Text is laid out for the widget's resolution.
    image.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    // An inch is 0.0254 metres, so 96 dots per inch become 3780 per metre.
    image.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    return image;
}

// A painter on an image does not start with the widget's font and pen, so they are set here.
void GraphWidget::setUpPainter(QPainter &painter) const
{
    painter.setFont(font());
    painter.setPen(drawingStyle().initialPen);
}

void GraphWidget::paintBackground(QPainter &painter, const QRect &area) const
{
    painter.fillRect(area, palette().brush(backgroundRole()));
}

bool GraphWidget::layoutIsCurrent() const
{
    return m_laidOut && m_laidOut->scale == m_scale && m_laidOut->size == size()
        && m_laidOut->font == font();
}

const GraphLayout &GraphWidget::currentLayout()
{
    if (!layoutIsCurrent()) {
        GraphLayout layout(m_scale, fontMetrics(), size());
        // The labels are made while `layout` still holds its ticks, before it is moved into
        // m_laidOut.
        QList<QStaticText> timeLabels = laidOutLabels(layout.timeTicks(), font());
        QList<QStaticText> valueLabels = laidOutLabels(layout.valueTicks(), font());
        m_laidOut = LaidOut{m_scale,         size(),
                            font(),          std::move(layout),
                            std::move(timeLabels), std::move(valueLabels)};
    }
    return m_laidOut->layout;
}

void GraphWidget::changeEvent(QEvent *event)
{
    // Cached note texts are keyed by their text alone, so a new font has to empty the cache.
    // Layout and backdrop store their font and notice the change themselves.
    if (event->type() == QEvent::FontChange)
        m_noteTexts.clear();
    QWidget::changeEvent(event);
}

BatchDrawing::NoteText GraphWidget::noteText(const QString &text) const
{
    const auto known = m_noteTexts.constFind(text);
    if (known != m_noteTexts.cend())
        return *known;
    // Numbered notes of a long session would otherwise grow it without end.
    if (m_noteTexts.size() >= 4096)
        m_noteTexts.clear();
    // The caller gets a copy, so clearing the cache later does not touch a text already handed
    // out.
    return *m_noteTexts.insert(
        text, {fontMetrics().boundingRect(QRect(), Qt::AlignCenter, text).size(),
               laidOutText(text, font())});
}

void GraphWidget::paintAxes(QPainter &painter) const
{
    const GraphLayout &layout = m_laidOut->layout;
    painter.drawLine(layout.left(), layout.top(), layout.left(), layout.bottom());
    painter.drawLine(layout.left(), layout.bottom(), layout.right(), layout.bottom());
    // Each tick reaches 3 pixels below the axis: with the bottom at 120 it runs from 120 to 123.
    for (int i = 0; i < layout.timeTicks().size(); ++i) {
        const GraphLayout::Tick &tick = layout.timeTicks().at(i);
        painter.drawLine(tick.position, layout.bottom(), tick.position, layout.bottom() + 3);
        BatchDrawing::drawAligned(painter, tick.labelRect, Qt::AlignHCenter | Qt::AlignTop,
                    m_laidOut->timeLabels.at(i));
    }
    // A value tick fills the space between label and axis: with labels 30 pixels wide it starts at
    // x = 31.
    for (int i = 0; i < layout.valueTicks().size(); ++i) {
        const GraphLayout::Tick &tick = layout.valueTicks().at(i);
        painter.drawLine(layout.valueLabelWidth() + 1, tick.position, layout.left(),
                         tick.position);
        BatchDrawing::drawAligned(painter, tick.labelRect, Qt::AlignRight | Qt::AlignVCenter,
                    m_laidOut->valueLabels.at(i));
    }
}
