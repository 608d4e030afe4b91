/*
 * Checks drawn widgets against reference PNG files. Both images are brought to ARGB32, and each
 * pixel is compared by its largest channel difference. A failing image is saved beside the
 * reference for inspection; in update mode the drawn image becomes the reference.
 */
#include "TestSupport.GuiImage.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QWidget>
#include <cstdlib>
#include <sstream>

namespace {

// "ref/a.png" becomes "ref/a.actual.png"; a name without ".png" keeps its whole text, so "a.bmp"
// becomes "a.bmp.actual.png".
std::string ActualImagePath(const std::string& referencePath) {
    const std::string suffix = ".png";
    std::string base = referencePath;
    if (base.size() >= suffix.size() &&
        base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0)
        base.resize(base.size() - suffix.size());
    return base + ".actual.png";
}

// The largest absolute difference over the four channels, from 0 to 255; e.g. (10,20,30,255)
// against (12,20,25,255) gives 5.
int ChannelDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

} // namespace

QImage RenderWidgetImage(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    // The transparent fill leaves pixels the widget does not paint with alpha 0, so they compare
    // as such.
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

bool SaveImagePng(const QImage& image, const std::string& path) {
    // The file's folder is created first, so a new reference or actual image can go to a folder
    // that does not exist yet.
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    return image.save(QString::fromStdString(path), "PNG");
}

::testing::AssertionResult MatchesReferenceImage(const QImage& image,
                                                 const std::string& referencePath,
                                                 int channelTolerance, int maxDifferentPixels) {
    // Both images are converted to ARGB32 so each scan line can be read as an array of QRgb.
    const QImage actual = image.convertToFormat(QImage::Format_ARGB32);
    const char* update = std::getenv("BRELVO_UPDATE_REFERENCE_IMAGES");
    // When the update variable is "1", the drawn image is written as the new reference and the
    // check passes.
    if (update && std::string(update) == "1") {
        if (!SaveImagePng(actual, referencePath))
            return ::testing::AssertionFailure() << "cannot write " << referencePath;
        return ::testing::AssertionSuccess();
    }

    const std::string actualPath = ActualImagePath(referencePath);
    const QImage reference =
        QImage(QString::fromStdString(referencePath)).convertToFormat(QImage::Format_ARGB32);
    std::ostringstream problem;
    // A reference that cannot be loaded comes back as a null image.
    if (reference.isNull()) {
        problem << "no reference image " << referencePath;
    } else if (reference.size() != actual.size()) {
        problem << "size " << actual.width() << "x" << actual.height()
                << " differs from the reference's " << reference.width() << "x"
                << reference.height();
    } else {
        int different = 0;
        int largest = 0;
        for (int y = 0; y < actual.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
            const auto* r = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
            for (int x = 0; x < actual.width(); ++x) {
                const int difference = ChannelDifference(a[x], r[x]);
                largest = std::max(largest, difference);
                if (difference > channelTolerance)
                    ++different;
            }
        }
        if (different <= maxDifferentPixels) {
            // A leftover actual image from an earlier failure is removed once the check passes.
            QFile::remove(QString::fromStdString(actualPath));
            return ::testing::AssertionSuccess();
        }
        problem << different << " pixels differ by more than " << channelTolerance
                << " (largest difference " << largest << ")";
    }
    SaveImagePng(actual, actualPath);
    return ::testing::AssertionFailure() << problem.str() << "; the drawn image is " << actualPath;
}

QImage StackImages(const std::vector<QImage>& images) {
    int width = 0, height = 0;
    for (const QImage& image : images) {
        width = std::max(width, image.width());
        height += image.height() + 4;
    }
    // Each image is followed by a 4-pixel magenta strip, the last included; narrower images leave
    // magenta to their right.
    QImage result(width, height, QImage::Format_ARGB32);
    result.fill(Qt::magenta);
    QPainter canvas(&result);
    int y = 0;
    for (const QImage& image : images) {
        canvas.drawImage(0, y, image);
        y += image.height() + 4;
    }
    return result;
}
