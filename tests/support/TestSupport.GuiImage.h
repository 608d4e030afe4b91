#pragma once
// Offscreen pictures of controls and renderers, compared with reference images.
//
// A reference is a PNG under tests/data/images/. When a comparison fails, the image that was
// drawn is written beside the reference as "<name>.actual.png" for a look. Setting
// BRELVO_UPDATE_REFERENCE_IMAGES=1 writes the drawn image as the new reference instead.

#include <QImage>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class QWidget;

// The widget painted offscreen at its current size, as QImage::Format_ARGB32.
QImage RenderWidgetImage(QWidget& widget);
bool SaveImagePng(const QImage& image, const std::string& path);
// The images stacked top to bottom, a magenta rule of 4 pixels below each: several states of a
// control in one reference image.
QImage StackImages(const std::vector<QImage>& images);

// Passes when the images have the same size and at most `maxDifferentPixels` pixels differ in
// any channel (alpha included) by more than `channelTolerance`.
::testing::AssertionResult MatchesReferenceImage(const QImage& image,
                                                 const std::string& referencePath,
                                                 int channelTolerance = 24,
                                                 int maxDifferentPixels = 0);
