#include "Platform.Gui.Resources.h"

#include <QFile>
#include <QFileInfo>
#include <QResource>

namespace {

QString ResourcePath(const std::string& type, const std::string& name) {
    return QStringLiteral(":/%1/%2").arg(QString::fromStdString(type),
                                         QString::fromStdString(name));
}

} // namespace

bool ResourceExists(const std::string& type, const std::string& name) {
    return !name.empty() && QFile::exists(ResourcePath(type, name));
}

QByteArray LoadResourceData(const std::string& type, const std::string& name) {
    const QString path = ResourcePath(type, name);
    const QResource resource(path);
    if (name.empty() || !resource.isValid() || !QFileInfo(path).isFile())
        throw EResNotFound("Resource " + name + " not found");
    // An uncompressed resource is handed out in place, without a copy: it lives as long as the
    // program (the fonts alone would otherwise add three quarters of a megabyte at start-up).
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                       static_cast<qsizetype>(resource.size()));
    return resource.uncompressedData();
}
