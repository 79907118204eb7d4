// Opening the archive for a command, its failures said one way, and the
// selectors that every reading and placing command shares.
#include <filesystem>
#include <system_error>

#include "kvd/archive/location.h"
#include "kvd/archive/sha256.h"
#include "kvd/commands/archive_commands.h"
#include "kvd/io/index_list.h"
#include "kvd/io/platform.h"

namespace zel::cli {

namespace fs = std::filesystem;

std::string shownLocation(const std::string& location) {
  if (!archive::isPostgresLocation(location)) return location;
  // postgresql://user:secret@host/db: the password is nobody's business.
  const std::size_t scheme = location.find("://");
  const std::size_t at = location.find('@', scheme);
  if (scheme == std::string::npos || at == std::string::npos) return location;
  const std::size_t colon = location.find(':', scheme + 3);
  if (colon == std::string::npos || colon > at) return location;
  return location.substr(0, colon) + location.substr(at);
}

int withArchive(const std::string& option, bool create, Streams& io,
                const std::function<int(archive::Archive&)>& body, const std::string& reason) {
  const std::string location = archive::archiveLocation(option);
  const std::string shown = shownLocation(location);
  auto fail = [&](const std::string& message) {
    io.out.flush();
    io.err.write("kvd: archive " + shown + ": " + message + "\n");
    io.err.flush();
    return kExitFailed;
  };
  if (!create && !archive::isPostgresLocation(location)) {
    std::error_code ec;
    if (!fs::exists(platform::pathFromUtf8(location), ec))
      return fail("there is no archive yet (kvd archive import FILE... makes it)");
  }
  try {
    archive::Archive opened(archive::openLocation(location, create));
    opened.setActor({archive::userAtHost(), reason});
    if (const std::optional<int> from = opened.upgradedFrom()) {
      io.err.write("kvd: archive upgraded from schema " + std::to_string(*from) + " to " +
                   std::to_string(archive::kSchemaVersion) + "\n");
      io.err.flush();
    }
    const int code = body(opened);
    io.out.flush();
    return code;
  } catch (const archive::DatabaseError& e) {
    return fail(e.what());
  } catch (const archive::ArchiveError& e) {
    return fail(e.what());
  }
}

bool createOutput(OutputFile& output, const FileName& name, Diagnostics& diagnostics) {
  std::string why;
  if (output.create(name.path(), why)) return true;
  diagnostics.failed(name.text() + ": " + why);
  return false;
}

std::string absolutePathText(const fs::path& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  return platform::utf8FromPath(ec ? path : absolute.lexically_normal());
}

std::string placeText(const archive::PointName& point) {
  std::string s = point.floor.empty() ? "" : "floor " + point.floor + " / ";
  s += "room " + point.room;
  if (!point.point.empty()) s += " / point " + point.point;
  return s;
}

std::string pointText(const std::string& object, const archive::PointName& point) {
  return object.empty() ? std::string("(unassigned)") : object + " / " + placeText(point);
}

namespace {

// The imports of a file the user names: by its contents where it can be
// read, and by its absolute path (it may have changed or gone since).
std::vector<std::int64_t> importsOfFile(archive::Archive& archive, const std::string& name) {
  const fs::path path = platform::pathFromUtf8(name);
  std::error_code ec;
  std::string sha256;
  try {
    if (fs::is_regular_file(path, ec)) sha256 = archive::sha256FileHex(path);
  } catch (const std::runtime_error&) {
    sha256.clear();
  }
  return archive.importsOf(sha256, absolutePathText(path));
}

}  // namespace

int parseSelection(const ArchiveSelectors& selectors, archive::Selection& selection, Streams& io,
                   const std::string& usage) {
  selection.object = selectors.object;
  selection.floor = selectors.floor;
  selection.room = selectors.room;
  selection.point = selectors.point;
  selection.device = selectors.device;
  selection.modes = selectors.modes;
  selection.unassigned = selectors.unassigned;
  selection.recordIds = selectors.records;
  DateTime bound;
  if (!selectors.from.empty()) {
    if (!parsePeriodBound(selectors.from, false, bound))
      return usageError(io, "--from " + selectors.from + ": " + kArchiveDateForms, usage);
    selection.from = bound;
  }
  if (!selectors.to.empty()) {
    if (!parsePeriodBound(selectors.to, true, bound))
      return usageError(io, "--to " + selectors.to + ": " + kArchiveDateForms, usage);
    selection.to = bound;
  }
  if (selection.from && selection.to && *selection.to < *selection.from)
    return usageError(io, "--to lies before --from", usage);
  if (selectors.unassigned && (selectors.object || selectors.floor || selectors.room || selectors.point))
    return usageError(io, "--unassigned selects records at no point: give it without --object, --floor, --room "
                          "or --point", usage);
  if (!selectors.indexes.empty() && selectors.file.empty())
    return usageError(io, "--index picks records of the file given with --file", usage);
  if (!selectors.indexes.empty()) {
    std::vector<IndexRange> ranges;
    if (!parseIndexList(selectors.indexes, ranges))
      return usageError(io, "--index " + selectors.indexes + ": record indexes such as 0,3,10-12", usage);
    for (const IndexRange& r : ranges) selection.indexes.push_back({r.first, r.last});
  }
  return kExitOk;
}

int resolveSelection(const ArchiveSelectors& selectors, archive::Archive& archive, archive::Selection& selection,
                     Streams& io) {
  if (selectors.object && !archive.object(*selectors.object)) {
    io.err.write("kvd: the archive has no object \"" + *selectors.object + "\" (kvd archive objects lists them)\n");
    return kExitFailed;
  }
  for (std::int64_t id : selectors.records)
    if (!archive.hasRecord(id)) {
      io.err.write("kvd: the archive has no record " + std::to_string(id) + "\n");
      return kExitFailed;
    }
  if (!selectors.file.empty()) {
    selection.importIds = importsOfFile(archive, selectors.file);
    if (selection.importIds.empty()) {
      io.err.write("kvd: " + selectors.file + ": this file was never imported into the archive\n");
      return kExitFailed;
    }
  }
  return kExitOk;
}

}  // namespace zel::cli
