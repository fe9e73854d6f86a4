// A zip package (the container of a workbook): reading one back, its part
// names and the content of each part checked against its recorded checksum;
// and writing one.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "xlsx/error.h"

namespace xlsx {

class Package {
public:
    // Reads the package's directory; throws Error when the file cannot be
    // read or is no complete zip file.
    explicit Package(const QString& path);

    QStringList partNames() const;
    bool contains(const QString& name) const;
    // The part's content, inflated; throws Error when it is missing, uses a
    // method other than stored or deflated, or fails its size or checksum.
    QByteArray part(const QString& name) const;

private:
    struct Entry {
        QString name;
        quint16 method = 0;
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint32 headerOffset = 0;
    };
    const Entry& entry(const QString& name) const;

    QString m_path;
    QByteArray m_data;
    std::vector<Entry> m_entries;
};

// The bytes of a package holding `parts` (name, content) in that order,
// each deflated.
QByteArray packageOf(const std::vector<std::pair<QString, QByteArray>>& parts);

}  // namespace xlsx
