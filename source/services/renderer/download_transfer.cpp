#include "services/renderer/download_transfer.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

#include "lib/base/callback_guard.h"
#include "host/common/app_settings.h"
#include "lib/base/content_types.h"
#include "lib/base/error.h"
#include "lib/base/files.h"
#include "lib/base/logs.h"
#include "lib/base/text.h"

namespace duvo3 {

namespace {

constexpr const char* kPostMethod = "POST";
constexpr const char* kWebProtocols = "http,https";
constexpr const char* kAcceptRangesPrefix = "accept-ranges:";
constexpr const char* kContentLengthPrefix = "content-length:";
constexpr const char* kContentTypePrefix = "content-type:";
constexpr const char* kAttachmentPrefix = "content-disposition:attachment;filename=";

// The validator of the answer whose body a file begins with, kept as an extended attribute of
// the file itself: a later start, by this task or another, in this run of the host or a later
// one, then asks the server to continue only that version. The value is the If-Range text.
constexpr const char* kValidatorAttribute = "user.duvo3.if-range";
constexpr std::size_t kMaxValidator = 1024;

// What an If-Range may carry of an answer: its entity tag when that is strong, else its date;
// empty when neither is usable.
std::string ValidatorOf(const std::string& etag, const std::string& lastModified) {
  const std::string& chosen = !etag.empty() && etag.rfind("W/", 0) != 0 ? etag : lastModified;
  if (chosen.size() > kMaxValidator) return std::string();
  for (const char c : chosen) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::string();
  }
  return chosen;
}

std::string StoredValidator(const std::string& path) {
  std::string value(kMaxValidator, '\0');
  const ssize_t length = ::getxattr(path.c_str(), kValidatorAttribute, value.data(), value.size());
  value.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return value;
}

// A file whose beginning has no usable validator loses the one of an earlier version. Where the
// file system keeps no attributes, resumes go without If-Range.
void KeepValidator(std::FILE* file, const std::string& validator) {
  const int fd = ::fileno(file);
  if (validator.empty() || ::fsetxattr(fd, kValidatorAttribute, validator.data(), validator.size(), 0) != 0) {
    ::fremovexattr(fd, kValidatorAttribute);
  }
}

// The word after `prefix` when `line` begins with it: up to the next white space.
std::optional<std::string> WordAfter(const std::string& line, const char* prefix) {
  const std::string start(prefix);
  if (line.compare(0, start.size(), start) != 0) return std::nullopt;
  const std::size_t end = line.find_first_of(" \t\r\n", start.size());
  return line.substr(start.size(), end == std::string::npos ? std::string::npos : end - start.size());
}

}  // namespace

struct DownloadTask::Request {
  std::string url;
  bool post = false;
  std::string postContent;
  std::vector<std::string> headerLines;  // "Name: value", then the cookie line
};

DownloadTask::DownloadTask(std::string id, std::string url, std::string fileName, DownloadEventSink sink)
    : id_(std::move(id)), sink_(std::move(sink)), url_(std::move(url)), fileName_(std::move(fileName)) {}

std::string DownloadTask::url() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return url_;
}

std::string DownloadTask::fileName() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return fileName_;
}

std::string DownloadTask::ResponseHeaderText() const {
  std::lock_guard<std::mutex> hold(mutex_);
  std::string text;
  for (const std::string& line : headerLines_) text += line + "\r\n";
  return text;
}

void DownloadTask::SetProperty(const std::string& name, const std::string& value) {
  // A running transfer keeps its address and target.
  if (busy_) return;
  if (name == "url") {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (value == url_) return;
      url_ = value;
    }
    Reset();
    Post(kDownloadRedirect, 0, value);
  } else if (name == "fileName") {
    std::lock_guard<std::mutex> hold(mutex_);
    fileName_ = value;
  }
}

void DownloadTask::SetRequestHeader(const std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> hold(mutex_);
  requestHeaders_.emplace(name, value);
}

void DownloadTask::SetHeaderText(const std::string& text) {
  for (const std::string& line : SplitByString(text, "\r\n")) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (colon + 1 == line.size()) throw Error("a header line ends in its colon");
    // The value begins after the colon and the one blank that follows it.
    SetRequestHeader(line.substr(0, colon), colon + 2 <= line.size() ? line.substr(colon + 2) : "");
  }
}

void DownloadTask::SetCookie(const std::string& text) {
  std::lock_guard<std::mutex> hold(mutex_);
  cookie_ = text;
}

void DownloadTask::SetMethod(const std::string& text) {
  std::lock_guard<std::mutex> hold(mutex_);
  method_ = text;
}

void DownloadTask::SetPostContent(const std::string& text) {
  std::lock_guard<std::mutex> hold(mutex_);
  postContent_ = text;
}

bool DownloadTask::Start() {
  bool idle = false;
  if (!busy_.compare_exchange_strong(idle, true)) return false;
  std::thread([self = shared_from_this()] {
    // Run frees the task itself before its last events; only a run that failed inside is
    // freed here, since a new start may already own the task.
    const bool ended = GuardCallback("DownloadTask::Run", [&] {
      self->Run();
      return true;
    }, false);
    if (!ended) {
      self->working_ = false;
      self->busy_ = false;
    }
  }).detach();
  return true;
}

void DownloadTask::Cancel() {
  const TransferState now = state_;
  if (now == kTransferStarted || now == kTransferHeadersReceived || now == kTransferTransferring) {
    cancelled_ = true;
  }
}

void DownloadTask::Reset() {
  state_ = kTransferIdle;
  statusCode_ = 0;
  range_ = 0;
  dataLength_ = 0;
  receivedLength_ = 0;
  supportRange_ = false;
  working_ = false;
  cancelled_ = false;
}

DownloadTask::Request DownloadTask::TakeRequest() const {
  std::lock_guard<std::mutex> hold(mutex_);
  Request request;
  request.url = url_;
  request.post = method_ == kPostMethod;
  request.postContent = postContent_;
  request.headerLines = RequestHeaderLines(requestHeaders_, cookie_);
  return request;
}

void DownloadTask::SetState(TransferState state) {
  if (state_.exchange(state) != state) Post(kDownloadStateChange, state);
}

void DownloadTask::Post(const char* event, std::int64_t number, std::string text) {
  PostToScriptThread([self = shared_from_this(), delivered = DownloadEvent{event, number, std::move(text)}] {
    if (self->sink_) self->sink_(*self, delivered);
  });
}

void DownloadTask::Run() {
  NamedTransferLock lock(kDownloadTransferLock, kTransferLockWait);
  // A POST is sent once, since its effects on the server (an order, a vote, a one-time token)
  // must not happen twice: it has no probe, and only the answer of the task's run before may
  // tell whether its file can be continued. A new url has cleared that.
  const Continuable earlier{supportRange_, dataLength_};
  Reset();
  working_ = true;
  const Request request = TakeRequest();
  made_ = MadeFile{};
  answerIsProbe_ = request.post;
  if (!request.post) Probe(request);
  const Ending ending = PerformDownload(request, request.post ? earlier : Continuable{supportRange_, dataLength_});
  // The final events go out once the task can be started again, so a listener may restart it.
  const int status = statusCode_;
  const TransferState state = state_;
  if (state == kTransferFailed) RemoveEmptyMadeFile();
  working_ = false;
  busy_ = false;
  if (ending.silent) return;
  // The listener learns that the download failed; why, the host log says.
  if (!writeError_.empty()) {
    WriteHostLog("[Download Error]: " + request.url + " -> \"" + fileName() + "\": " + writeError_, true);
  }
  if (ending.stateChanged) Post(kDownloadStateChange, state);
  if (state == kTransferFailed) Post(kDownloadError, status);
  if (state == kTransferCompleted) Post(kDownloadComplete);
}

CURL* DownloadTask::NewHandle(const Request& request, curl_slist** headerList) const {
  CURL* handle = NewCurlHandle();
  if (handle == nullptr) return nullptr;
  // Web addresses only, also where a redirection leads: a file: address would copy a file of
  // this machine into the target, other schemes reach what a download is not for.
  if (Curl().easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kWebProtocols) != CURLE_OK ||
      Curl().easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols) != CURLE_OK) {
    Curl().easy_cleanup(handle);
    return nullptr;
  }
  Curl().easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  if (request.post) {
    Curl().easy_setopt(handle, CURLOPT_POST, 1L);
    // Always a body of our own: a POST without one would read the process's standard input.
    Curl().easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postContent.size()));
    Curl().easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, request.postContent.c_str());
  }
  ApplyTransferTls(handle);
  // A cancel must also end a request whose server has gone quiet, which no write would notice.
  Curl().easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  Curl().easy_setopt(handle, CURLOPT_XFERINFODATA, this);
  Curl().easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &DownloadTask::OnProgress);
  // A proxy's answer to CONNECT says nothing of the resource: the probe would end at its blank
  // line, and the download would take it for the server's answer.
  Curl().easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  *headerList = nullptr;
  for (const std::string& line : request.headerLines) *headerList = Curl().slist_append(*headerList, line.c_str());
  if (*headerList != nullptr) Curl().easy_setopt(handle, CURLOPT_HTTPHEADER, *headerList);
  return handle;
}

void DownloadTask::Probe(const Request& request) {
  // The download's own request ended with the response headers: a server that is slow to send
  // the body does not hold the probe.
  probeInterim_ = false;
  curl_slist* headers = nullptr;
  CURL* handle = NewHandle(request, &headers);
  if (handle == nullptr) return;
  Curl().easy_setopt(handle, CURLOPT_HEADERDATA, this);
  Curl().easy_setopt(handle, CURLOPT_HEADERFUNCTION, &DownloadTask::OnHeaderLine);
  Curl().easy_setopt(handle, CURLOPT_WRITEFUNCTION,
                   +[](char*, std::size_t, std::size_t, void*) -> std::size_t { return 0; });
  Curl().easy_perform(handle);
  Curl().easy_cleanup(handle);
  Curl().slist_free_all(headers);
}

std::size_t DownloadTask::OnHeaderLine(char* buffer, std::size_t size, std::size_t count, void* data) {
  const std::size_t length = size * count;
  return GuardCallback(
      "DownloadTask::OnHeaderLine",
      [&]() -> std::size_t {
        // The blank line of the final answer ends its headers: the probe has what it came for.
        return static_cast<DownloadTask*>(data)->TakeHeaderLine(buffer, length) ? 0 : length;
      },
      std::size_t{0});
}

bool DownloadTask::TakeHeaderLine(const char* buffer, std::size_t length) {
  // The status line of each answer; a 1xx one (100 Continue to a large body) is followed by the
  // final answer's headers.
  if (length > 5 && std::memcmp(buffer, "HTTP/", 5) == 0) {
    const char* blank = static_cast<const char*>(std::memchr(buffer, ' ', length));
    probeInterim_ = blank != nullptr && blank + 1 < buffer + length && blank[1] == '1';
  }
  std::string line;
  for (std::size_t i = 0; i < length; ++i) {
    if (buffer[i] != ' ') line += buffer[i];
  }
  ToLower(line);
  const bool end = line.find_first_not_of("\r\n") == std::string::npos;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    for (std::string& piece : SplitByString(line, "\r\n")) headerLines_.push_back(std::move(piece));
  }
  SetState(kTransferHeadersReceived);
  if (WordAfter(line, kAcceptRangesPrefix) == "bytes") supportRange_ = true;
  if (auto number = WordAfter(line, kContentLengthPrefix);
      number && !number->empty() && number->find_first_not_of("0123456789") == std::string::npos) {
    dataLength_ = std::strtoll(number->c_str(), nullptr, 10);
  }
  return end && !probeInterim_;
}

std::string DownloadTask::ServerFileName() const {
  std::optional<std::string> name;
  std::optional<std::string> contentType;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const std::string& line : headerLines_) {
      if ((name = WordAfter(line, kAttachmentPrefix))) break;
      if (!contentType) contentType = WordAfter(line, kContentTypePrefix);
    }
  }
  if (name) {
    ReplaceAll(*name, "\"", "");
    // Only the last component, and never one that names no file.
    if (std::optional<std::string> safe = SafeDownloadFileName(*name)) return *safe;
  }
  std::string extension = kUnknownContentExtension;
  if (contentType) {
    const std::map<std::string, std::string> extensions = LoadExtensionsByContentType(ProcessSettings().exe_folder);
    if (auto found = extensions.find(*contentType); found != extensions.end()) extension = found->second;
  }
  return NewGuidText() + extension;
}

std::optional<std::string> DownloadTask::NamedTarget() const {
  std::lock_guard<std::mutex> hold(mutex_);
  // A target without any dot is a folder, unless an earlier run made the file it names.
  const bool chosenBefore = !chosenPath_.empty() && fileName_ == chosenPath_;
  if (!chosenBefore && fileName_.find('.') == std::string::npos) return std::nullopt;
  return fileName_;
}

std::string DownloadTask::ResolveTargetPath() {
  // In a folder the file takes the server's name, in the first free form of that name. The
  // name comes from the server, which must never choose a file that stood there to be replaced
  // or continued; a later run of the task writes to the file the first one made, as an
  // application's own file name.
  if (std::optional<std::string> named = NamedTarget()) {
    struct stat info {};
    const bool stood = HoldsNul(*named) || ::lstat(named->c_str(), &info) == 0;
    CreatePathOnDisk(*named);
    if (!stood) NoteMadeFile(*named, std::string());
    return *named;
  }
  const std::string folder = fileName();
  EnsureFolder(folder);
  std::optional<std::string> target = DownloadTargetPath(folder, ServerFileName());
  std::optional<std::string> made = target ? CreateFreeFile(*target) : std::nullopt;
  // A folder that takes no file fails the download when nothing can be opened.
  if (!made) return std::string();
  {
    std::lock_guard<std::mutex> hold(mutex_);
    fileName_ = *made;
    chosenPath_ = *made;
  }
  NoteMadeFile(*made, folder);
  return *made;
}

void DownloadTask::NoteMadeFile(const std::string& path, const std::string& folder) {
  struct stat info {};
  if (HoldsNul(path) || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  made_ = MadeFile{path, folder, info.st_dev, info.st_ino};
}

void DownloadTask::RemoveEmptyMadeFile() {
  if (made_.path.empty()) return;
  // Only the very file the run made, and only while nothing was written into it: a file that
  // stood there, or one that holds a body, stays.
  struct stat info {};
  if (::lstat(made_.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != made_.device ||
      info.st_ino != made_.inode || info.st_size != 0 || ::unlink(made_.path.c_str()) != 0) {
    return;
  }
  // The next run names a file in the folder anew rather than take the name of one that is gone.
  if (made_.folder.empty()) return;
  std::lock_guard<std::mutex> hold(mutex_);
  if (chosenPath_ == made_.path) chosenPath_.clear();
  if (fileName_ == made_.path) fileName_ = made_.folder;
}

DownloadTask::Ending DownloadTask::PerformDownload(const Request& request, const Continuable& continuable) {
  // The file is known before the answer unless the answer names it: a POST into a folder.
  std::string path;
  if (!answerIsProbe_) {
    path = ResolveTargetPath();
  } else if (std::optional<std::string> named = NamedTarget()) {
    path = *named;
  }
  curl_slist* headers = nullptr;
  CURL* handle = NewHandle(request, &headers);
  if (handle == nullptr) return Ending{true, false};
  Curl().easy_setopt(handle, CURLOPT_WRITEDATA, this);
  Curl().easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DownloadTask::OnBody);

  Curl().easy_setopt(handle, CURLOPT_HEADERDATA, this);
  Curl().easy_setopt(handle, CURLOPT_HEADERFUNCTION, &DownloadTask::OnAnswerLine);

  fileMode_ = "wb+";
  openFailed_ = false;
  writeError_.clear();
  struct stat info {};
  resumeFrom_ = 0;
  answer_ = Answer{};
  dropBody_ = false;
  if (continuable.ranges && !path.empty() && ::stat(path.c_str(), &info) == 0 && info.st_size > 0 &&
      info.st_size < continuable.length) {
    // The range as a line of our own: libcurl's resume fails on a whole answer, which must
    // start the file over instead (TakeAnswer), and its range option gives a POST an upload's
    // Content-Range.
    std::vector<std::string> lines = {"Range: bytes=" + std::to_string(info.st_size) + "-"};
    // The server sends the rest only of the version the file began with, else all of the new one.
    if (std::string validator = StoredValidator(path); !validator.empty()) lines.push_back("If-Range: " + validator);
    for (const std::string& line : lines) {
      if (curl_slist* longer = Curl().slist_append(headers, line.c_str())) headers = longer;
    }
    Curl().easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    resumeFrom_ = info.st_size;
    range_ = info.st_size;
    receivedLength_ = info.st_size;
    fileMode_ = "ab+";
  }
  auto finish = [&](TransferState state) {
    Curl().easy_cleanup(handle);
    Curl().slist_free_all(headers);
    // The last of the body may reach the disk only now: a file that could not take it is no
    // completed download.
    if (fileStream_ != nullptr && std::fclose(fileStream_) != 0 && state == kTransferCompleted) {
      NoteWriteError(errno);
      state = kTransferFailed;
    }
    fileStream_ = nullptr;
    return Ending{false, state_.exchange(state) != state};
  };
  // A cancel during the probe leaves an existing file as it is.
  if (cancelled_) return finish(kTransferStopped);
  if (!answerIsProbe_) {
    fileStream_ = OpenRegularStream(path, fileMode_);
    if (fileStream_ == nullptr) return finish(kTransferFailed);
  }

  const CURLcode result = Curl().easy_perform(handle);
  if (openFailed_) return finish(kTransferFailed);
  // A file the disk refused (full, or gone) failed the download with the server's answer; it
  // is no stop that the application asked for.
  if (result == CURLE_OK || !writeError_.empty()) {
    long status = 0;
    Curl().easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    statusCode_ = static_cast<int>(status);
    return finish((status == 200 || status == 206) && !dropBody_ && result == CURLE_OK ? kTransferCompleted
                                                                                       : kTransferFailed);
  }
  if (result == CURLE_WRITE_ERROR || result == CURLE_ABORTED_BY_CALLBACK) return finish(kTransferStopped);
  return finish(kTransferFailed);
}

std::size_t DownloadTask::OnAnswerLine(char* buffer, std::size_t size, std::size_t count, void* data) {
  const std::size_t length = size * count;
  return GuardCallback(
      "DownloadTask::OnAnswerLine",
      [&]() -> std::size_t {
        auto* self = static_cast<DownloadTask*>(data);
        if (self->answerIsProbe_) self->TakeHeaderLine(buffer, length);
        std::string line(buffer, length);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        Answer& answer = self->answer_;
        if (line.rfind("HTTP/", 0) == 0) {
          // Every answer starts afresh, an interim one (100 Continue) included.
          answer = Answer{};
          const std::size_t blank = line.find(' ');
          if (blank != std::string::npos) answer.status = std::atoi(line.c_str() + blank + 1);
        } else if (line.empty()) {
          // Once: the blank line after trailers must not begin the file again under its body.
          if (answer.status >= 200 && !answer.taken) {
            answer.taken = true;
            if (!self->OpenForAnswer()) return 0;
            self->TakeAnswer();
          }
        } else if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
          std::string name = line.substr(0, colon);
          std::string value = line.substr(colon + 1);
          ToLower(name);
          Trim(value);
          if (name == "etag") {
            answer.etag = value;
          } else if (name == "last-modified") {
            answer.lastModified = value;
          } else if (name == "content-range" && value.rfind("bytes ", 0) == 0 && value.size() > 6 &&
                     value[6] >= '0' && value[6] <= '9') {
            answer.rangeStart = std::strtoll(value.c_str() + 6, nullptr, 10);
            if (const std::size_t slash = value.find('/'); slash != std::string::npos &&
                                                           value.find_first_not_of("0123456789", slash + 1) == std::string::npos &&
                                                           slash + 1 < value.size()) {
              answer.rangeTotal = std::strtoll(value.c_str() + slash + 1, nullptr, 10);
            }
          }
        }
        return length;
      },
      std::size_t{0});
}

bool DownloadTask::OpenForAnswer() {
  if (fileStream_ == nullptr && answerIsProbe_) fileStream_ = OpenRegularStream(ResolveTargetPath(), fileMode_);
  openFailed_ = fileStream_ == nullptr;
  return !openFailed_;
}

void DownloadTask::TakeAnswer() {
  if (fileStream_ == nullptr) return;
  if (resumeFrom_ > 0) {
    // The rest of the very version the file holds; the whole length is the one the range
    // gives (a POST's part is the first answer that tells it).
    if (answer_.status == 206 && answer_.rangeStart == resumeFrom_) {
      if (answer_.rangeTotal > 0) dataLength_ = answer_.rangeTotal;
      return;
    }
    // An error, or a part that does not follow the file's: the part on disk stays as it is,
    // for a later start.
    if (answer_.status != 200) {
      dropBody_ = true;
      return;
    }
    // The whole resource: its version changed since the file was begun, or the server ignores
    // ranges. Joined to the part on disk it would be neither version, so the file starts over.
    if (::ftruncate(::fileno(fileStream_), 0) != 0) {
      dropBody_ = true;
      return;
    }
    range_ = 0;
    receivedLength_ = 0;
  }
  KeepValidator(fileStream_, answer_.status == 200 ? ValidatorOf(answer_.etag, answer_.lastModified) : "");
}

std::size_t DownloadTask::OnBody(char* data, std::size_t size, std::size_t count, void* target) {
  return GuardCallback(
      "DownloadTask::OnBody",
      [&]() -> std::size_t {
        auto* self = static_cast<DownloadTask*>(target);
        if (self->cancelled_) return 0;
        if (self->dropBody_) return size * count;
        // A body after headers that were no final answer's still needs its file.
        if (self->fileStream_ == nullptr && !self->OpenForAnswer()) return 0;
        self->SetState(kTransferTransferring);
        const std::size_t written = std::fwrite(data, size, count, self->fileStream_);
        if (written < count) self->NoteWriteError(errno);
        const std::int64_t received = self->receivedLength_ += static_cast<std::int64_t>(written);
        const bool last = received == self->dataLength_;
        const std::int64_t now = WallClockMs();
        if (self->lastProgressMs_ == 0) {
          self->lastProgressMs_ = now;
          if (last) self->Post(kDownloadReceiveData, received);
        } else if (now - self->lastProgressMs_ >= kReceiveDataIntervalMs) {
          self->lastProgressMs_ = now;
          self->Post(kDownloadReceiveData, received);
        } else if (last) {
          self->Post(kDownloadReceiveData, received);
        }
        return written;
      },
      std::size_t{0});
}

void DownloadTask::NoteWriteError(int error) {
  if (writeError_.empty()) writeError_ = error != 0 ? g_strerror(error) : "the file took no more";
}

int DownloadTask::OnProgress(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<DownloadTask*>(target)->cancelled_ ? 1 : 0;
}

}  // namespace duvo3
