/*
 * Builds a tar.gz on disk from a plain list of entries by way of libarchive. Callers compose the
 * list, often by adding an entry to what bundleEntries returns, and writeArchive puts it out in
 * list order. Names and link targets are not checked here, so the reading side meets them as
 * given.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

// Writes gzip-compressed tar archives entry by entry, hostile ones included,
// for tests of what extraction accepts.
struct ArchiveEntry
{
    enum Kind { File, Folder, Link, HardLink, Fifo };
    Kind kind = File;
    QString name;
    QByteArray data; // a file's bytes, or a link's target
    // Permission bits only; the file type comes from kind. Entries are filled by position, as in
    // {File, "../x", "evil"}, so the order of the fields matters and a left-out mode stays 0644.
    int mode = 0644;
};

inline bool writeArchive(const QString &path, const QList<ArchiveEntry> &entries)
{
    archive *out = archive_write_new();
    archive_write_add_filter_gzip(out);
    archive_write_set_format_pax_restricted(out);
    if (archive_write_open_filename(out, path.toLocal8Bit().constData()) != ARCHIVE_OK) {
        archive_write_free(out);
        return false;
    }
    bool ok = true;
    for (const ArchiveEntry &each : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_copy_pathname(entry, each.name.toLocal8Bit().constData());
        archive_entry_set_perm(entry, each.mode);
        switch (each.kind) {
        case ArchiveEntry::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            // A tar header carries the size ahead of the data, so it must be known before the
            // header is written.
            archive_entry_set_size(entry, each.data.size());
            break;
        case ArchiveEntry::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case ArchiveEntry::Link:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_copy_symlink(entry, each.data.constData());
            break;
        case ArchiveEntry::HardLink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_copy_hardlink(entry, each.data.constData());
            break;
        case ArchiveEntry::Fifo:
            archive_entry_set_filetype(entry, AE_IFIFO);
            break;
        }
        // After the first failure ok short-circuits the remaining writes, yet each entry is still
        // freed. A libarchive warning counts as a failure too.
        ok = ok && archive_write_header(out, entry) == ARCHIVE_OK;
        if (each.kind == ArchiveEntry::File && !each.data.isEmpty())
            ok = ok && archive_write_data(out, each.data.constData(), each.data.size()) == each.data.size();
        archive_entry_free(entry);
    }
    // The close stands left of && so that it runs even after a failure; it writes out what is
    // still buffered, so its result counts.
    ok = archive_write_close(out) == ARCHIVE_OK && ok;
    archive_write_free(out);
    return ok;
}

// A minimal bundle folder at the top of an archive.
inline QList<ArchiveEntry> bundleEntries(const QString &top, const QByteArray &program)
{
    // Folders come ahead of their contents. With top "Presenter" the link Presenter/share/current
    // leads to Presenter/bin.
    return {{ArchiveEntry::Folder, top, {}, 0755},
        {ArchiveEntry::Folder, top + QStringLiteral("/bin"), {}, 0755},
        {ArchiveEntry::File, top + QStringLiteral("/bin/presenter"), program, 0755},
        {ArchiveEntry::File, top + QStringLiteral("/presenter.bundle"), "Presenter\n", 0644},
        {ArchiveEntry::Folder, top + QStringLiteral("/share"), {}, 0755},
        {ArchiveEntry::Link, top + QStringLiteral("/share/current"), "../bin", 0777}};
}
