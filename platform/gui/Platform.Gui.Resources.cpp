#include "Platform.Gui.Resources.h"

#include <QFile>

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
    QFile file(ResourcePath(type, name));
    if (name.empty() || !file.open(QIODevice::ReadOnly))
        throw EResNotFound("Resource " + name + " not found");
    return file.readAll();
}
