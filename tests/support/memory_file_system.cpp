#include "support/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_path.h"

namespace zarpel::testing {
namespace {

// The root key already ends in a backslash, so none is added after it: "\" gives "\BBS", and
// "\BBS" gives "\BBS\MAIL.IN".
std::string childKey(const std::string& parent, const std::string& component) {
  return parent == "\\" ? "\\" + dosUpperCased(component) : parent + "\\" + dosUpperCased(component);
}

std::string keyOfComponents(const std::vector<std::string>& components) {
  std::string key = "\\";
  for (const std::string& component : components) key = childKey(key, component);
  return key;
}

}  // namespace

// find() fetches the root with at(), which throws if the entry is missing, so it has to exist from
// the start.
MemoryFileSystem::MemoryFileSystem() { nodes_["\\"].kind = Kind::Directory; }

char MemoryFileSystem::currentDrive() { return 'C'; }

std::optional<std::string> MemoryFileSystem::currentDirectory(char drive) {
  if (dosUpper(drive) != 'C') return std::nullopt;
  return currentDir_;
}

// Walks the path one component at a time and returns the key and node of the last. A missing last
// component is no fault: the node is null and the key is where create() is to add the file. A
// missing or non-directory component before it gives PathNotFound.
MemoryFileSystem::Lookup MemoryFileSystem::find(const FileName& name) {
  DosPath path = splitDosPath(name.path);
  if (path.drive != 0 && path.drive != 'C') return {DosFault::InvalidDrive, {}, nullptr};
  DosPath spelling = splitDosPath(name.spelling);
  const std::vector<std::string> current = splitDosPath(currentDir_).components;
  // A relative name is taken from the current directory: in "\BBS", "MAIL.IN" has the components
  // BBS and MAIL.IN. The spelling is extended in the same way, so that the two can be compared by
  // count.
  if (!path.rooted) path.components.insert(path.components.begin(), current.begin(), current.end());
  if (!spelling.rooted) {
    spelling.components.insert(spelling.components.begin(), current.begin(), current.end());
  }
  // The spelling gives a second name only where it matches the path component
  // for component; it is how a long name finds the entry without its point.
  const bool spelled = !name.spelling.empty() && (spelling.drive == 0 || spelling.drive == 'C') &&
                       spelling.components.size() == path.components.size();

  std::string key = "\\";
  const std::size_t count = path.components.size();
  // No components means the root itself, which the loop below would not return.
  if (count == 0) return {DosFault::None, key, &nodes_.at(key)};
  for (std::size_t i = 0; i < count; ++i) {
    const std::string exact = childKey(key, path.components[i]);
    const std::string asSpelled = spelled ? childKey(key, spelling.components[i]) : exact;
    auto entry = nodes_.find(exact);
    // The DOS form has precedence; the spelling is tried only when no entry stands under it.
    if (entry == nodes_.end()) entry = nodes_.find(asSpelled);
    if (i + 1 < count) {
      if (entry == nodes_.end() || entry->second.kind != Kind::Directory) {
        return {DosFault::PathNotFound, {}, nullptr};
      }
      // Goes on from the key that matched, which may be the spelled one, so the next component is
      // sought in the directory really found.
      key = entry->first;
      continue;
    }
    // A new file is entered under its spelling if that counts, so a later lookup by the same name
    // finds it at the second try.
    if (entry == nodes_.end()) return {DosFault::None, asSpelled, nullptr};
    return {DosFault::None, entry->first, &entry->second};
  }
  return {};  // not reached: the last component returns above
}

OpenResult MemoryFileSystem::openNode(const std::string& key, Node& node, Access access) {
  if (node.kind == Kind::Directory) return {DosFault::AccessDenied, -1};
  if (node.readOnly && access != Access::Read) return {DosFault::AccessDenied, -1};
  // ReadWrite is refused too, so create(), which asks for it, fails on a write-only file as on a
  // read-only one.
  if (node.writeOnly && access != Access::Write) return {DosFault::AccessDenied, -1};
  // Handles are never reused, so that a call on a closed one is caught.
  const FileHandle handle = nextHandle_++;
  // The node pointer stays good while other entries come and go, as map nodes do not move.
  handles_[handle] = OpenFile{key, &node, access, 0, false};
  return {DosFault::None, handle};
}

OpenResult MemoryFileSystem::open(const FileName& name, Access access) {
  const Lookup found = find(name);
  if (found.fault != DosFault::None) return {found.fault, -1};
  if (found.node == nullptr) return {DosFault::FileNotFound, -1};
  return openNode(found.key, *found.node, access);
}

// An existing file keeps its bytes and is opened at position 0; a caller that wants it empty has
// to truncate it.
OpenResult MemoryFileSystem::create(const FileName& name) {
  const Lookup found = find(name);
  if (found.fault != DosFault::None) return {found.fault, -1};
  Node* node = found.node;
  if (node == nullptr) {
    node = &nodes_[found.key];
  } else if (node->kind == Kind::Directory) {
    return {DosFault::AccessDenied, -1};
  }
  // DOS opens a created file for reading and writing; a file that exists is
  // opened so too, or refused.
  return openNode(found.key, *node, Access::ReadWrite);
}

MemoryFileSystem::OpenFile* MemoryFileSystem::handleOf(FileHandle handle) {
  auto open = handles_.find(handle);
  return open == handles_.end() ? nullptr : &open->second;
}

CountResult MemoryFileSystem::read(FileHandle handle, char* data, std::size_t size) {
  OpenFile* file = handleOf(handle);
  if (file == nullptr) return {DosFault::Refused, 0};
  Node& node = *file->node;
  if (node.kind == Kind::Device) {
    // What has been consumed is counted on the device, not on the handle, so a second handle reads
    // on where the first stopped. Once the input is used up, the count is 0 with no fault.
    const std::size_t count = std::min(size, node.data.size() - node.consumed);
    std::memcpy(data, node.data.data() + node.consumed, count);
    node.consumed += count;
    return {DosFault::None, count};
  }
  if (file->access == Access::Write) return {DosFault::AccessDenied, 0};
  // Seek may leave the position past the end; returning here also keeps the subtraction below from
  // wrapping round.
  if (file->position >= node.data.size()) return {DosFault::None, 0};
  const std::size_t count = std::min(size, node.data.size() - file->position);
  std::memcpy(data, node.data.data() + file->position, count);
  file->position += count;
  return {DosFault::None, count};
}

CountResult MemoryFileSystem::readAt(FileHandle handle, std::int64_t offset, char* data, std::size_t size) {
  OpenFile* file = handleOf(handle);
  if (file == nullptr) return {DosFault::Refused, 0};
  const Node& node = *file->node;
  if (node.kind == Kind::Device || offset < 0) return {DosFault::Refused, 0};
  if (file->access == Access::Write) return {DosFault::AccessDenied, 0};
  const auto at = static_cast<std::size_t>(offset);
  if (at >= node.data.size()) return {DosFault::None, 0};
  const std::size_t count = std::min(size, node.data.size() - at);
  std::memcpy(data, node.data.data() + at, count);
  return {DosFault::None, count};
}

CountResult MemoryFileSystem::write(FileHandle handle, const char* data, std::size_t size) {
  OpenFile* file = handleOf(handle);
  if (file == nullptr) return {DosFault::Refused, 0};
  Node& node = *file->node;
  if (node.kind == Kind::Device) return {DosFault::None, size};
  if (file->access == Access::Read) return {DosFault::AccessDenied, 0};
  std::size_t count = size;
  if (capacity_) {
    // Bytes over the file's own cost nothing; only growth needs room.
    const std::size_t used = bytesUsed();
    const std::size_t room = *capacity_ > used ? *capacity_ - used : 0;
    const std::size_t end = node.data.size() + room;
    // With a capacity of 100, 90 bytes used and a file of 30, end is 40. A write of 50 at position
    // 20 then takes 20: ten over old bytes and ten of growth. A full medium shows as a short
    // count, not as a fault.
    count = file->position >= end ? 0 : std::min(size, end - file->position);
  }
  if (count == 0) return {DosFault::None, 0};
  // A write past the end fills the gap with zero bytes.
  if (file->position + count > node.data.size()) node.data.resize(file->position + count, '\0');
  std::memcpy(node.data.data() + file->position, data, count);
  file->position += count;
  return {DosFault::None, count};
}

AppendResult MemoryFileSystem::append(FileHandle handle, const char* data, std::size_t size) {
  OpenFile* file = handleOf(handle);
  if (file == nullptr) return {DosFault::Refused, 0, std::nullopt};
  const bool device = file->node->kind == Kind::Device;
  const std::size_t end = device ? 0 : file->node->data.size();
  file->position = end;
  const CountResult wrote = write(handle, data, size);
  std::optional<std::int64_t> offset;
  if (wrote.count > 0 && !device) offset = static_cast<std::int64_t>(end);
  return {wrote.fault, wrote.count, offset};
}

DosFault MemoryFileSystem::reserve(FileHandle handle, std::size_t bytes) {
  OpenFile* file = handleOf(handle);
  if (file == nullptr) return DosFault::Refused;
  if (file->node->kind == Kind::Device || !capacity_) return DosFault::None;
  const std::size_t used = bytesUsed();
  return used > *capacity_ || bytes > *capacity_ - used ? DosFault::DiskFull : DosFault::None;
}

ChangeResult MemoryFileSystem::changeByte(FileHandle handle, std::int64_t offset, char from, char to) {
  OpenFile* file = handleOf(handle);
  if (file == nullptr || offset < 0) return {DosFault::Refused, false, false};
  Node& node = *file->node;
  if (node.kind == Kind::Device) return {DosFault::None, false, false};
  if (file->access == Access::Read) return {DosFault::AccessDenied, false, false};
  const auto at = static_cast<std::size_t>(offset);
  // A byte other than `from`, or an offset past the end, is no fault; the result just says that
  // nothing was done. The handle's position is not touched either way.
  if (at >= node.data.size() || node.data[at] != from) return {DosFault::None, false, false};
  node.data[at] = to;
  return {DosFault::None, true, true};
}

DosFault MemoryFileSystem::seek(FileHandle handle, std::int64_t offset) {
  OpenFile* file = handleOf(handle);
  if (file == nullptr || offset < 0) return DosFault::Refused;
  // A position past the end is accepted and does not yet change the file; a later write or
  // truncate does.
  if (file->node->kind != Kind::Device) file->position = static_cast<std::size_t>(offset);
  return DosFault::None;
}

LengthResult MemoryFileSystem::length(FileHandle handle) {
  OpenFile* file = handleOf(handle);
  if (file == nullptr) return {DosFault::Refused, 0};
  if (file->node->kind == Kind::Device) return {DosFault::None, 0};
  return {DosFault::None, static_cast<std::int64_t>(file->node->data.size())};
}

DosFault MemoryFileSystem::truncate(FileHandle handle) {
  OpenFile* file = handleOf(handle);
  if (file == nullptr) return DosFault::Refused;
  if (file->node->kind == Kind::Device) return DosFault::None;
  if (file->access == Access::Read) return DosFault::AccessDenied;
  // Like ftruncate, a position past the end extends the file.
  file->node->data.resize(file->position, '\0');
  return DosFault::None;
}

DosFault MemoryFileSystem::close(FileHandle handle) {
  // erase() returns 0 for an unknown handle, so closing one twice is refused.
  return handles_.erase(handle) == 1 ? DosFault::None : DosFault::Refused;
}

bool MemoryFileSystem::importStopsAtEndMark() const { return importStopsAtEndMark_; }

std::string MemoryFileSystem::displayName(const FileName& name) { return name.path; }

bool MemoryFileSystem::isCharacterDevice(FileHandle handle) {
  const OpenFile* file = handleOf(handle);
  return file != nullptr && file->node->kind == Kind::Device;
}

void MemoryFileSystem::setRawMode(FileHandle handle) {
  OpenFile* file = handleOf(handle);
  if (file == nullptr || file->node->kind != Kind::Device) return;
  // The raw flag belongs to the handle and goes with it at close; the count belongs to the device
  // and remains for rawModeSets().
  file->raw = true;
  ++file->node->rawSets;
}

void MemoryFileSystem::resetDisks() { ++diskResets_; }

std::string MemoryFileSystem::keyOf(const std::string& dosPath) const {
  DosPath path = splitDosPath(dosPath);
  if (path.drive != 0 && path.drive != 'C') {
    throw std::invalid_argument("MemoryFileSystem has drive C: only: " + dosPath);
  }
  if (!path.rooted) {
    const std::vector<std::string> current = splitDosPath(currentDir_).components;
    path.components.insert(path.components.begin(), current.begin(), current.end());
  }
  return keyOfComponents(path.components);
}

MemoryFileSystem::Node& MemoryFileSystem::makeNode(const std::string& key, Kind kind) {
  // Set-up mistakes throw: they are the test's, not the server's.
  for (std::size_t end = key.find('\\', 1); end != std::string::npos; end = key.find('\\', end + 1)) {
    // Makes the missing parents: for "\A\B\C.TXT" these are "\A" and "\A\B". The search starts at
    // 1 to skip the root's backslash.
    auto [parent, made] = nodes_.try_emplace(key.substr(0, end));
    if (made) parent->second.kind = Kind::Directory;
    if (parent->second.kind != Kind::Directory) {
      throw std::invalid_argument("MemoryFileSystem: a file stands at " + parent->first);
    }
  }
  auto [entry, made] = nodes_.try_emplace(key);
  if (!made && entry->second.kind == Kind::Directory) {
    throw std::invalid_argument("MemoryFileSystem: a directory stands at " + key);
  }
  // Clears the node in place, flags and counts included. Handles already open on it see the new
  // contents, unlike after replaceFile().
  entry->second = Node{};
  entry->second.kind = kind;
  return entry->second;
}

MemoryFileSystem::Node& MemoryFileSystem::nodeAt(const std::string& dosPath) {
  auto entry = nodes_.find(keyOf(dosPath));
  if (entry == nodes_.end()) throw std::invalid_argument("MemoryFileSystem: no entry " + dosPath);
  return entry->second;
}

void MemoryFileSystem::setCurrentDirectory(std::string dosDir) {
  const DosPath path = splitDosPath(dosDir);
  std::string written;
  for (const std::string& component : path.components) written += "\\" + component;
  // Comes before the assignment, so if it throws, the former current directory stays. The path is
  // rebuilt from its components with a leading backslash, so it counts from the root even if given
  // without one.
  addDirectory(written.empty() ? "\\" : written);
  currentDir_ = written.empty() ? "\\" : written;
}

void MemoryFileSystem::addDirectory(std::string dosPath) {
  const std::string key = keyOf(dosPath);
  auto entry = nodes_.find(key);
  // makeNode() throws on an existing directory, so adding one twice has to end here.
  if (entry != nodes_.end() && entry->second.kind == Kind::Directory) return;
  makeNode(key, Kind::Directory);
}

void MemoryFileSystem::addFile(std::string dosPath, std::string bytes) {
  makeNode(keyOf(dosPath), Kind::File).data = std::move(bytes);
}

void MemoryFileSystem::replaceFile(std::string dosPath, std::string bytes) {
  // An extracted map node keeps its address, which the open handles hold.
  replaced_.push_back(nodes_.extract(keyOf(dosPath)));
  addFile(std::move(dosPath), std::move(bytes));
}

void MemoryFileSystem::removeFile(const std::string& dosPath) {
  auto entry = nodes_.find(keyOf(dosPath));
  if (entry == nodes_.end()) throw std::invalid_argument("MemoryFileSystem: no entry " + dosPath);
  replaced_.push_back(nodes_.extract(entry));
}

void MemoryFileSystem::renameFile(const std::string& fromDosPath, const std::string& toDosPath) {
  // Taking the source out first lets a file be renamed to its own name: the search for a former
  // target no longer finds it.
  auto moving = nodes_.extract(keyOf(fromDosPath));
  if (moving.empty()) throw std::invalid_argument("MemoryFileSystem: no entry " + fromDosPath);
  const std::string key = keyOf(toDosPath);
  if (auto former = nodes_.find(key); former != nodes_.end()) replaced_.push_back(nodes_.extract(former));
  // The node moves whole, so the handles open on it follow it.
  moving.key() = key;
  nodes_.insert(std::move(moving));
}

void MemoryFileSystem::addCharacterDevice(std::string dosPath, std::string input) {
  makeNode(keyOf(dosPath), Kind::Device).data = std::move(input);
}

void MemoryFileSystem::setReadOnly(std::string dosPath) { nodeAt(dosPath).readOnly = true; }

void MemoryFileSystem::setWriteOnly(std::string dosPath) { nodeAt(dosPath).writeOnly = true; }

void MemoryFileSystem::setCapacity(std::size_t bytes) { capacity_ = bytes; }

void MemoryFileSystem::setImportStopsAtEndMark(bool stops) { importStopsAtEndMark_ = stops; }

std::optional<std::string> MemoryFileSystem::contents(const std::string& dosPath) const {
  auto entry = nodes_.find(keyOf(dosPath));
  // Directories and devices give nullopt like a missing entry, while an empty file gives an empty
  // string.
  if (entry == nodes_.end() || entry->second.kind != Kind::File) return std::nullopt;
  return entry->second.data;
}

bool MemoryFileSystem::exists(const std::string& dosPath) const { return nodes_.count(keyOf(dosPath)) == 1; }

bool MemoryFileSystem::isDirectory(const std::string& dosPath) const {
  auto entry = nodes_.find(keyOf(dosPath));
  return entry != nodes_.end() && entry->second.kind == Kind::Directory;
}

int MemoryFileSystem::openHandles() const { return static_cast<int>(handles_.size()); }

std::size_t MemoryFileSystem::bytesUsed() const {
  std::size_t used = 0;
  for (const auto& [key, node] : nodes_) {
    // Files set aside by replaceFile(), removeFile() or renameFile() are no longer in nodes_, so
    // they free their room under the capacity even while a handle is open on them.
    if (node.kind == Kind::File) used += node.data.size();
  }
  return used;
}

bool MemoryFileSystem::rawMode(FileHandle handle) const {
  auto open = handles_.find(handle);
  return open != handles_.end() && open->second.raw;
}

bool MemoryFileSystem::inRawMode(const std::string& dosPath) const {
  const std::string key = keyOf(dosPath);
  // Goes by the key each handle was opened under, and considers open handles only; rawModeSets()
  // still answers after the close.
  return std::any_of(handles_.begin(), handles_.end(),
                     [&](const auto& open) { return open.second.key == key && open.second.raw; });
}

int MemoryFileSystem::rawModeSets(const std::string& dosPath) const {
  auto entry = nodes_.find(keyOf(dosPath));
  return entry == nodes_.end() ? 0 : entry->second.rawSets;
}

int MemoryFileSystem::diskResets() const { return diskResets_; }

}  // namespace zarpel::testing
