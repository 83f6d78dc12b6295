#pragma once
// Where the large-object formula token of a data set writes its picture files: a temporary
// folder of this process (removed when the process ends), never the installation folder. The
// JPEG-to-bitmap conversion lives in the picture library, which the server does not link; it
// registers itself here when it is loaded.
#include <QString>

#include <functional>

class PCDataSetPictureFiles {
public:
    using Converter = std::function<void(const QString& jpgFileName, const QString& bmpFileName)>;

    PCDataSetPictureFiles() = delete;

    // The folder, ending in "/", made on first use; raises when it cannot be made.
    static QString folder();
    // "G" + the field name with every character outside [A-Za-z0-9_] made "_" + the number, so a
    // field name can never lead the file out of the folder.
    static QString baseName(const QString& fieldName, int number);
    static void setConverter(const Converter& converter);
    // Raises when no picture library has registered a converter.
    static void convert(const QString& jpgFileName, const QString& bmpFileName);
};
