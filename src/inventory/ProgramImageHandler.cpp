/*
 * Measures and paints the images in a document's text. The layout calls intrinsicSize() to reserve
 * room and drawObject() to paint there; both ask the document for the image again, so nothing is
 * cached here.
 */
#include "ProgramImageHandler.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

namespace {
QImage imageOf(QTextDocument *doc, const QTextFormat &format)
{
    // A name like ":/a.png" is no resource URL until "qrc" stands in front: "qrc:/a.png".
    QString name = format.toImageFormat().name();
    if (name.startsWith(QLatin1String(":/")))
        name.prepend(QLatin1String("qrc"));
    // Bytes that cannot be decoded, or data of another type, end as a null image, which both
    // callers check for.
    const QVariant data = doc->resource(QTextDocument::ImageResource, QUrl(name));
    if (data.userType() == QMetaType::QImage)
        return data.value<QImage>();
    if (data.userType() == QMetaType::QPixmap)
        return data.value<QPixmap>().toImage();
    QImage image;
    if (data.userType() == QMetaType::QByteArray)
        image.loadFromData(data.toByteArray());
    return image;
}
} // namespace

ProgramImageHandler::ProgramImageHandler(QObject *parent) : QObject(parent) {}

void ProgramImageHandler::install(QTextDocument *document)
{
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    // The layout is the handler's parent and deletes it. The registration belongs to this layout,
    // so a document given another layout needs install() again.
    layout->registerHandler(QTextFormat::ImageObject, new ProgramImageHandler(layout));
}

QSizeF ProgramImageHandler::intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format)
{
    Q_UNUSED(posInDocument);
    const QTextImageFormat imageFormat = format.toImageFormat();
    const QImage image = imageOf(doc, format);
    // A missing image still takes 16 by 16. A width or height in the format replaces that side
    // alone: 200 by 100 with width 50 becomes 50 by 100.
    QSizeF size = image.isNull() ? QSizeF(16, 16) : QSizeF(image.size());
    if (imageFormat.hasProperty(QTextFormat::ImageWidth))
        size.setWidth(imageFormat.width());
    if (imageFormat.hasProperty(QTextFormat::ImageHeight))
        size.setHeight(imageFormat.height());
    return size;
}

void ProgramImageHandler::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc,
                                     int posInDocument, const QTextFormat &format)
{
    Q_UNUSED(posInDocument);
    const QImage image = imageOf(doc, format);
    if (!image.isNull())
        painter->drawImage(rect, image);
}
