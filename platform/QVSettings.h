#pragma once
// The settings store that stands in for the machine-wide registry: one INI file, its groups
// following the key path ("SOFTWARE/Quorvane"), item and group names compared without case
// as the registry does. Also where the installation folder is found.
#include <QString>
#include <optional>

class QVSettings {
public:
    // Installation folder: $QV_HOME, else the folder above the program's bin/ folder.
    // Written with "/" and ending in "/".
    static QString installFolder();
    // The user's own folder (the per-user profile): $USERPROFILE, else $HOME; written with "/"
    // and without a final "/".
    static QString userProfileFolder();
    // The settings file: $QV_REGISTRY, else registry.ini in the installation folder.
    static QString storeFile();

    // Text of an item under a key path ("SOFTWARE\\Quorvane" or "SOFTWARE/Quorvane");
    // nothing when the key or the item is missing.
    static std::optional<QString> read(const QString& keyPath, const QString& item);
    // Writes the item, creating the key when missing; an item that exists under another case
    // of its name is replaced. Raises Exception when the store cannot be written.
    static void write(const QString& keyPath, const QString& item, const QString& value);
    // Deletes the key with its items and every key below it; nothing when it is missing.
    // Raises Exception when the store cannot be written.
    static void removeKey(const QString& keyPath);

    // Key path split into its groups: back and forward slashes both separate, empty parts dropped.
    static QStringList keyGroups(const QString& keyPath);
};
