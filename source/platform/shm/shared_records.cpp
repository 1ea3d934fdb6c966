#include "platform/shm/shared_records.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace duvo3 {

namespace {

constexpr std::size_t kControlBytes = 64;
constexpr std::size_t kAlign = 64;

std::size_t Aligned(std::size_t bytes) { return (bytes + kAlign - 1) / kAlign * kAlign; }

void (*g_commitHook)(SharedRecords::CommitStep) = nullptr;

void Step(SharedRecords::CommitStep step) {
  if (g_commitHook) g_commitHook(step);
}

int CompareKeys(std::uint32_t group, std::string_view name, std::uint32_t otherGroup,
                std::string_view otherName) {
  if (group != otherGroup) return group < otherGroup ? -1 : 1;
  return name.compare(otherName);
}

}  // namespace

struct SharedRecords::Control {
  std::uint32_t current;  // the table in use; read and written atomically
};

struct SharedRecords::Entry {
  std::uint64_t version;
  std::uint32_t offset;  // of the name in the table's heap; the text follows it
  std::uint32_t nameLength;
  std::uint32_t textLength;
  std::uint32_t group;
};

struct SharedRecords::Table {
  std::uint64_t count;
  std::uint64_t half;  // the heap that holds the texts
  std::uint64_t top;   // the heap's first free byte
  std::uint64_t tag;
  std::uint64_t live;  // the bytes of the records' names and texts
  std::uint64_t reserved[3];
  Entry entries[1];    // in truth as many as the segment has room for
};

namespace {

std::size_t TableBytes(std::size_t entries) {
  return Aligned(64 + entries * 24);
}

// A heap is compacted once what it holds of dead texts passes what is live and this much:
// the pages a store touches stay in proportion to what it holds, and each byte written is
// copied at most about once more.
constexpr std::uint64_t kSlackBytes = 65536;

}  // namespace

SharedRecords::SharedRecords(std::unique_ptr<SharedSegment> segment, std::size_t capacity)
    : segment_(std::move(segment)),
      capacity_(capacity),
      maxEntries_(capacity / 4 + 16),
      // Twice what can be live: a full heap is compacted at most once per `capacity` bytes
      // written.
      heapBytes_(2 * capacity) {
  static_assert(sizeof(Entry) == 24);
  static_assert(offsetof(Table, entries) == 64);
}

std::unique_ptr<SharedRecords> SharedRecords::Open(const std::string& name, std::size_t capacity,
                                                   SharedSegment::OpenMode mode) {
  if (capacity < 1 || capacity > 0x7fffffffu / 2) return nullptr;
  const std::size_t entries = capacity / 4 + 16;
  const std::size_t payload = kControlBytes + 2 * TableBytes(entries) + 2 * 2 * capacity;
  std::unique_ptr<SharedSegment> segment = SharedSegment::Open(name, payload, mode);
  if (!segment) return nullptr;
  // A new segment is all zero bytes: table 0 is current and empty, which is the empty store.
  return std::unique_ptr<SharedRecords>(new SharedRecords(std::move(segment), capacity));
}

void SharedRecords::SetCommitHook(void (*hook)(CommitStep)) { g_commitHook = hook; }

const SharedRecords::Table& SharedRecords::Current() const {
  auto* control = reinterpret_cast<Control*>(segment_->Payload());
  const std::uint32_t current =
      std::atomic_ref<std::uint32_t>(control->current).load(std::memory_order_acquire) & 1u;
  return *reinterpret_cast<const Table*>(segment_->Payload() + kControlBytes +
                                         current * TableBytes(maxEntries_));
}

SharedRecords::Table& SharedRecords::Other() const {
  auto* control = reinterpret_cast<Control*>(segment_->Payload());
  const std::uint32_t other = (control->current & 1u) ^ 1u;
  return *reinterpret_cast<Table*>(segment_->Payload() + kControlBytes +
                                   other * TableBytes(maxEntries_));
}

char* SharedRecords::MutableHeap(std::uint64_t half) const {
  return segment_->Payload() + kControlBytes + 2 * TableBytes(maxEntries_) +
         (half & 1u) * heapBytes_;
}

const char* SharedRecords::Heap(std::uint64_t half) const { return MutableHeap(half); }

std::size_t SharedRecords::Count() const {
  return std::min<std::size_t>(Current().count, maxEntries_);
}

SharedRecords::Record SharedRecords::Read(const Table& table, std::size_t index) const {
  const Entry& entry = table.entries[index];
  Record record;
  record.group = entry.group;
  record.version = entry.version;
  // The numbers are ours, but the bytes are shared: never read outside the heap.
  const std::uint64_t end = std::uint64_t{entry.offset} + entry.nameLength + entry.textLength;
  if (end > heapBytes_) return record;
  const char* at = Heap(table.half) + entry.offset;
  record.name = std::string_view(at, entry.nameLength);
  record.text = std::string_view(at + entry.nameLength, entry.textLength);
  return record;
}

SharedRecords::Record SharedRecords::At(std::size_t index) const { return Read(Current(), index); }

std::size_t SharedRecords::LowerBound(const Table& table, std::uint32_t group,
                                      std::string_view name) const {
  std::size_t low = 0, high = std::min<std::size_t>(table.count, maxEntries_);
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const Record record = Read(table, middle);
    if (CompareKeys(record.group, record.name, group, name) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

std::optional<std::size_t> SharedRecords::Find(std::uint32_t group, std::string_view name) const {
  const Table& table = Current();
  const std::size_t place = LowerBound(table, group, name);
  if (place < std::min<std::size_t>(table.count, maxEntries_)) {
    const Record record = Read(table, place);
    if (record.group == group && record.name == name) return place;
  }
  return std::nullopt;
}

std::pair<std::size_t, std::size_t> SharedRecords::GroupRange(std::uint32_t group) const {
  const Table& table = Current();
  const std::size_t count = std::min<std::size_t>(table.count, maxEntries_);
  auto firstOf = [&](std::uint32_t wanted) {
    std::size_t low = 0, high = count;
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (table.entries[middle].group < wanted) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  };
  return {firstOf(group), firstOf(group + 1)};
}

std::uint64_t SharedRecords::Tag() const { return Current().tag; }

std::optional<std::uint64_t> SharedRecords::Commit(std::vector<Change> changes,
                                                   std::uint64_t tag) {
  std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
    return CompareKeys(a.group, a.name, b.group, b.name) < 0;
  });
  // Of several changes of one key the last wins.
  std::vector<Change> unique;
  unique.reserve(changes.size());
  for (Change& change : changes) {
    if (!unique.empty() && unique.back().group == change.group && unique.back().name == change.name) {
      unique.back() = std::move(change);
    } else {
      unique.push_back(std::move(change));
    }
  }

  const Table& current = Current();
  const std::size_t count = std::min<std::size_t>(current.count, maxEntries_);
  // Where each change goes in the current table, and whether it replaces a record there.
  std::vector<std::pair<std::size_t, bool>> places;
  places.reserve(unique.size());
  std::size_t newCount = count;
  std::uint64_t newBytes = 0;
  for (const Change& change : unique) {
    const std::size_t place = LowerBound(current, change.group, change.name);
    bool exists = false;
    if (place < count) {
      const Record record = Read(current, place);
      exists = record.group == change.group && record.name == change.name;
    }
    places.emplace_back(place, exists);
    if (exists) --newCount;
    if (change.text) {
      ++newCount;
      newBytes += change.name.size() + change.text->size();
    }
  }
  if (newCount > maxEntries_) return std::nullopt;
  std::uint64_t live = std::min<std::uint64_t>(current.live, current.top);
  for (std::size_t k = 0; k < unique.size(); ++k) {
    if (places[k].second) {
      const Entry& entry = current.entries[places[k].first];
      live -= std::min<std::uint64_t>(live, std::uint64_t{entry.nameLength} + entry.textLength);
    }
  }
  live += newBytes;
  const std::uint64_t end = current.top + newBytes;
  const bool compact = end > heapBytes_ || (end > kSlackBytes && end - live > live + kSlackBytes);
  if (compact) {
    // Counted from the records themselves: the number kept in the table is only a guide.
    std::uint64_t keptBytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
      keptBytes += std::uint64_t{current.entries[i].nameLength} + current.entries[i].textLength;
    }
    for (std::size_t k = 0; k < unique.size(); ++k) {
      if (places[k].second) {
        const Entry& entry = current.entries[places[k].first];
        keptBytes -= std::uint64_t{entry.nameLength} + entry.textLength;
      }
    }
    if (keptBytes + newBytes > heapBytes_) return std::nullopt;
    live = keptBytes + newBytes;
  }

  const std::uint64_t version = Generation() + 1;
  Table& next = Other();
  const std::uint64_t half = compact ? (current.half & 1u) ^ 1u : current.half & 1u;
  std::uint64_t top = compact ? 0 : current.top;
  char* heap = MutableHeap(half);
  std::size_t written = 0;
  bool halfReported = false;
  // Copies the current records [from, to) as they are, moving their texts when compacting.
  auto keep = [&](std::size_t from, std::size_t to) {
    if (from >= to) return;
    std::memcpy(&next.entries[written], &current.entries[from], (to - from) * sizeof(Entry));
    if (compact) {
      for (std::size_t i = written; i < written + (to - from); ++i) {
        Entry& entry = next.entries[i];
        const std::size_t bytes = std::size_t{entry.nameLength} + entry.textLength;
        std::memcpy(heap + top, Heap(current.half) + entry.offset, bytes);
        entry.offset = static_cast<std::uint32_t>(top);
        top += bytes;
      }
    }
    written += to - from;
  };
  std::size_t at = 0;
  for (std::size_t k = 0; k < unique.size(); ++k) {
    const Change& change = unique[k];
    const auto [place, exists] = places[k];
    keep(at, place);
    at = exists ? place + 1 : place;
    if (!change.text) continue;
    Entry& entry = next.entries[written++];
    entry.version = version;
    entry.group = change.group;
    entry.nameLength = static_cast<std::uint32_t>(change.name.size());
    entry.textLength = static_cast<std::uint32_t>(change.text->size());
    entry.offset = static_cast<std::uint32_t>(top);
    std::memcpy(heap + top, change.name.data(), change.name.size());
    std::memcpy(heap + top + change.name.size(), change.text->data(), change.text->size());
    top += change.name.size() + change.text->size();
    if (!halfReported) {
      halfReported = true;
      Step(CommitStep::kHalfWritten);
    }
  }
  keep(at, count);
  next.count = newCount;
  next.half = half;
  next.top = top;
  next.tag = tag;
  next.live = live;
  Step(CommitStep::kTableWritten);
  // Counted before it is published: a writer that dies in between only makes readers look
  // again at records that did not change.
  segment_->SetGeneration(version);
  Step(CommitStep::kCounted);
  auto* control = reinterpret_cast<Control*>(segment_->Payload());
  std::atomic_ref<std::uint32_t>(control->current)
      .store((control->current & 1u) ^ 1u, std::memory_order_release);
  return version;
}

}  // namespace duvo3
