/*
 * Installs each document's replacement fetch and XMLHttpRequest from the embedded script, and
 * answers the script's two callbacks from C++. ReadRoutes answers admits through ListAdmitsRead
 * and issue through IssueReadToken, both bound to the origin the document had at install time.
 * Issued tokens wait in one process-wide queue of at most kOpenTokensKept entries until
 * TakeReadToken consumes them; when the queue is full, issuing drops the oldest token.
 * RouteScriptReads must run before the document's first script, because the script captures the
 * built-ins it calls at install time. A token can be taken only once, and only with the origin it
 * was issued for.
 */
#include "host/renderer/script_reads.h"

#include <deque>
#include <memory>
#include <utility>

#include "host/common/cross_origin_whitelist.h"
#include "host/common/shared_state.h"
#include "host/common/trusted_origins.h"
#include "lib/base/files.h"
#include "lib/script/gchar_ptr.h"
#include "lib/script/gobject_ref.h"
#include "lib/script/script_exception_scope.h"
#include "lib/script/script_function.h"

namespace duvo3 {

namespace {

// Tokens a document's reads were given but that no request has used yet (a read the engine
// stopped before sending, a body that could not be read): the oldest go first.
inline constexpr std::size_t kOpenTokensKept = 512;

// Everything the replacements call is taken before any page script runs and reached through
// the closure alone, so no page's later changes to the globals or prototypes redirect what
// they call or see a token. `admits(url)` says whether the list admits a read of the absolute
// `url` by this document; `issue(url)` gives the read's token ("" when the list no longer
// admits it). Reads the list does not admit, and every read not made in "cors" mode, go to
// the originals untouched. A marked read's body reaches the engine as bytes. The engine cannot
// read a FormData that holds a File through a Request or Response ("Unable to read form data
// blob"), so a FormData is written out here as multipart/form-data (a Blob of its parts,
// whose Files the engine reads), under the boundary of the Content-Type the engine gave it;
// any other body is read through its Request, or for an XMLHttpRequest as the Blob it is. The
// synchronous XMLHttpRequest cannot wait for bytes: its FormData of texts is written out as
// text, and a Blob or File in its body fails it with a NetworkError. A marked read names its
// credentials mode in `credentialsHeader` (the host reads with the engine's cookies only for
// "include"); the page's own value of that header never counts.
inline constexpr const char kRouteReads[] = R"JS((function (admits, issue, tokenHeader, credentialsHeader) {
  'use strict';
  var global = self;
  var apply = Reflect.apply;
  var define = Object.defineProperty;
  var own = Object.getOwnPropertyDescriptor;
  var protoOf = Object.getPrototypeOf;
  var TextType = String;
  var upper = String.prototype.toUpperCase;
  var lower = String.prototype.toLowerCase;
  var indexOf = String.prototype.indexOf;
  var slice = String.prototype.slice;
  var URLType = URL;
  var href = own(URL.prototype, 'href').get;
  var baseURI = own(Node.prototype, 'baseURI').get;
  var doc = document;
  var RequestType = Request;
  var HeadersType = Headers;
  var BlobType = Blob;
  var ErrorType = DOMException;
  var PromiseType = Promise;
  var then = Promise.prototype.then;
  var reject = Promise.reject;
  var WeakMapType = WeakMap;
  var mapGet = WeakMap.prototype.get;
  var mapSet = WeakMap.prototype.set;
  var headersGet = Headers.prototype.get;
  var headersSet = Headers.prototype.set;
  var requestBytes = Request.prototype.arrayBuffer;
  var blobBytes = Blob.prototype.arrayBuffer;
  var blobSize = own(Blob.prototype, 'size').get;
  var blobType = own(Blob.prototype, 'type').get;
  var fileName = own(File.prototype, 'name').get;
  var formHas = FormData.prototype.has;
  var formEach = FormData.prototype.forEach;
  var random = Math.random;
  var numberText = Number.prototype.toString;
  var request = {};
  ['url', 'method', 'mode', 'headers', 'credentials', 'cache', 'redirect', 'referrer',
   'referrerPolicy', 'integrity', 'keepalive', 'signal'].forEach(function (name) {
    request[name] = own(RequestType.prototype, name).get;
  });
  function read(name, of) { return apply(request[name], of, []); }
  function isKind(getter, value) {
    if (value === undefined || value === null) return false;
    try { apply(getter, value, ['']); return true; } catch (e) { return false; }
  }
  function absolute(url) {
    try { return apply(href, new URLType(url, apply(baseURI, doc, [])), []); } catch (e) { return ''; }
  }
  // Puts `value` in place of the function `name` of `holder`, as writable and configurable as
  // the original was.
  function replace(holder, name, value) {
    var old = own(holder, name);
    define(value, 'length', {value: old.value.length});
    define(holder, name, {value: value, writable: old.writable, enumerable: old.enumerable,
                          configurable: old.configurable});
  }

  // multipart/form-data as the engine writes it: names and file names with line breaks and
  // quotes escaped, texts with their line breaks as CR LF.
  function escaped(text) {
    var out = '';
    for (var i = 0; i < text.length; i++) {
      var c = text[i];
      out += c === '\n' ? '%0A' : c === '\r' ? '%0D' : c === '"' ? '%22' : c;
    }
    return out;
  }
  function lines(text) {
    var out = '';
    for (var i = 0; i < text.length; i++) {
      var c = text[i];
      if (c === '\r' && text[i + 1] === '\n') i++;
      out += c === '\r' || c === '\n' ? '\r\n' : c;
    }
    return out;
  }
  function boundaryOf(type) {
    var at = type === null ? -1 : apply(indexOf, type, ['boundary=']);
    if (at >= 0) return apply(slice, type, [at + 9]);
    return '----duvo3' + apply(numberText, random(), [36]) + apply(numberText, random(), [36]);
  }
  // The parts of `form`: texts, and its Files as they are; `texts` null when it holds a File.
  function multipart(form, boundary) {
    var parts = [];
    var texts = '';
    apply(formEach, form, [function (value, key) {
      var head = '--' + boundary + '\r\nContent-Disposition: form-data; name="' + escaped(key) + '"';
      if (isKind(blobSize, value)) {
        var type = apply(blobType, value, []);
        parts[parts.length] = head + '; filename="' + escaped(apply(fileName, value, [])) +
            '"\r\nContent-Type: ' + (type === '' ? 'application/octet-stream' : type) + '\r\n\r\n';
        parts[parts.length] = value;
        parts[parts.length] = '\r\n';
        texts = null;
      } else {
        var part = head + '\r\n\r\n' + lines(value) + '\r\n';
        parts[parts.length] = part;
        if (texts !== null) texts += part;
      }
    }]);
    var end = '--' + boundary + '--\r\n';
    parts[parts.length] = end;
    return {type: 'multipart/form-data; boundary=' + boundary, blob: new BlobType(parts),
            text: texts === null ? null : texts + end};
  }

  var fetchHolder = own(global, 'fetch') ? global : protoOf(global);
  var originalFetch = fetchHolder.fetch;
  replace(fetchHolder, 'fetch', function fetch(input, init) {
    var url;
    if (isKind(request.url, input)) {
      url = read('url', input);
    } else {
      try { input = TextType(input); } catch (e) { return apply(reject, PromiseType, [e]); }
      url = absolute(input);
    }
    if (url === '' || !admits(url)) return apply(originalFetch, global, [input, init]);
    var asked;
    var form;
    try {
      form = init !== undefined && init !== null ? init.body : undefined;
      asked = new RequestType(input, init);
    } catch (e) {
      return apply(reject, PromiseType, [e]);
    }
    if (read('mode', asked) !== 'cors') return apply(originalFetch, global, [asked]);
    var method = read('method', asked);
    var headers = new HeadersType(read('headers', asked));
    function send(body) {
      var target = read('url', asked);
      var token = issue(target);
      if (token !== '') apply(headersSet, headers, [tokenHeader, token]);
      apply(headersSet, headers, [credentialsHeader, read('credentials', asked)]);
      return apply(originalFetch, global, [target, {
        method: method, headers: headers, body: body, mode: 'cors',
        credentials: read('credentials', asked), cache: read('cache', asked),
        redirect: read('redirect', asked), referrer: read('referrer', asked),
        referrerPolicy: read('referrerPolicy', asked), integrity: read('integrity', asked),
        keepalive: read('keepalive', asked), signal: read('signal', asked)}]);
    }
    if (method === 'GET' || method === 'HEAD') {
      try { return send(undefined); } catch (e) { return apply(reject, PromiseType, [e]); }
    }
    var bytes;
    if (isKind(formHas, form)) {
      var written = multipart(form, boundaryOf(apply(headersGet, headers, ['Content-Type'])));
      bytes = apply(blobBytes, written.blob, []);
    } else {
      bytes = apply(requestBytes, asked, []);
    }
    return apply(then, bytes, [send]);
  });

  var XHR = XMLHttpRequest.prototype;
  var originalOpen = XHR.open;
  var originalSend = XHR.send;
  var originalHeader = XHR.setRequestHeader;
  var originalAbort = XHR.abort;
  var withCredentials = own(XHR, 'withCredentials').get;
  var ownHeader = apply(lower, credentialsHeader, []);
  var states = new WeakMapType();
  var opened = 0;
  function stateOf(xhr) { return apply(mapGet, states, [xhr]); }
  function mark(xhr, state) {
    var token = issue(state.url);
    if (token !== '') apply(originalHeader, xhr, [tokenHeader, token]);
    apply(originalHeader, xhr, [credentialsHeader,
                                apply(withCredentials, xhr, []) ? 'include' : 'same-origin']);
  }
  function busy() { return new ErrorType('The request is being sent.', 'InvalidStateError'); }

  replace(XHR, 'open', function open(method, url) {
    var args = [];
    for (var i = 0; i < arguments.length; i++) args[i] = arguments[i];
    if (args.length >= 2) {
      args[0] = TextType(method);
      args[1] = TextType(url);
    }
    var result = apply(originalOpen, this, args);
    // A body still being read for the request before is not sent after all.
    var before = stateOf(this);
    if (before) { before.opened = 0; before.pending = false; }
    apply(mapSet, states, [this, {method: apply(upper, args[0], []), url: absolute(args[1]),
                                  sync: args.length > 2 && !args[2], typed: false,
                                  opened: ++opened, pending: false}]);
    return result;
  });
  replace(XHR, 'setRequestHeader', function setRequestHeader(name, value) {
    var state = stateOf(this);
    if (state && state.pending) throw busy();
    if (arguments.length < 2) return apply(originalHeader, this, arguments);
    name = TextType(name);
    if (apply(lower, name, []) === ownHeader) return undefined;
    var result = apply(originalHeader, this, [name, TextType(value)]);
    if (state && apply(lower, name, []) === 'content-type') state.typed = true;
    return result;
  });
  replace(XHR, 'abort', function abort() {
    var state = stateOf(this);
    // A body still being read is not sent after all.
    if (state) { state.opened = ++opened; state.pending = false; }
    return apply(originalAbort, this, arguments);
  });
  replace(XHR, 'send', function send(body) {
    var xhr = this;
    var state = stateOf(xhr);
    if (state && state.pending) throw busy();
    if (!state || state.url === '' || !admits(state.url)) return apply(originalSend, xhr, arguments);
    var blob = isKind(blobSize, body);
    var form = !blob && isKind(formHas, body);
    if (state.method === 'GET' || state.method === 'HEAD' || (!blob && !form)) {
      mark(xhr, state);
      return apply(originalSend, xhr, [body]);
    }
    var written = form ? multipart(body, boundaryOf(null)) : null;
    if (state.sync) {
      if (written === null || written.text === null) {
        throw new ErrorType('A synchronous request cannot send a Blob or File here.', 'NetworkError');
      }
      if (!state.typed) apply(originalHeader, xhr, ['Content-Type', written.type]);
      mark(xhr, state);
      return apply(originalSend, xhr, [written.text]);
    }
    var type = written ? written.type : apply(blobType, body, []);
    var openedNow = state.opened;
    state.pending = true;
    apply(then, apply(blobBytes, written ? written.blob : body, []), [function (bytes) {
      if (state.opened !== openedNow) return;
      state.pending = false;
      try {
        if (type !== '' && !state.typed) apply(originalHeader, xhr, ['Content-Type', type]);
        mark(xhr, state);
        apply(originalSend, xhr, [bytes]);
      } catch (e) {}
    }, function () {
      // The body cannot be read: the engine's own load of it fails as the target decides.
      if (state.opened !== openedNow) return;
      state.pending = false;
      try { apply(originalSend, xhr, [body]); } catch (e) {}
    }]);
  });
}))JS";

// admits(url) and issue(url) of one document, whose origin they carry.
class ReadRoutes : public ScriptFunctionHandler {
 public:
  // The origin is fixed when the handler is made, so both callbacks judge every URL against the
  // document's install-time origin and not against anything the page sets later.
  explicit ReadRoutes(std::string origin) : origin_(std::move(origin)) {}

  // Serves both script functions made in RouteScriptReads, which share this one handler. call.name
  // tells them apart, and any name other than admits is answered as issue.
  ScriptCallResult Execute(const ScriptCall& call) override {
    std::string url;
    // The URL is the first argument only when it is a string; a missing or non-string argument
    // leaves it empty, and an empty URL is never admitted.
    if (!call.arguments.empty() && jsc_value_is_string(call.arguments[0])) {
      url = TakeGChar(jsc_value_to_string(call.arguments[0]));
    }
    // The list is checked again on every call. So issue(url) yields an empty token if the host's
    // published list stopped admitting the URL between the script's admits and its issue.
    const bool admitted = !url.empty() && ListAdmitsRead(origin_, url);
    if (call.name == "admits") {
      // admits answers with a script boolean, so the script's test decides at once whether the
      // original fetch or send takes the read.
      return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_boolean(call.context, admitted)));
    }
    // Example: issue for an admitted https URL returns a fresh GUID text, which the script sets as
    // the token header. For a URL no longer admitted it returns "", and the script then sets no
    // token header at all.
    const std::string token = admitted ? IssueReadToken(origin_) : std::string();
    return ScriptCallResult::Return(GRef<JSCValue>(jsc_value_new_string(call.context, token.c_str())));
  }

 private:
  // Serialised security origin of the document, as read before its scripts ran.
  std::string origin_;
};

// One issued token together with the origin it was issued for; TakeReadToken compares that origin
// with the origin presented when the token is used.
struct OpenToken {
  std::string token;
  std::string origin;
};

// Queue of open tokens in issue order, oldest at the front, shared by the handlers of every
// document in this web process.
std::deque<OpenToken>& OpenTokens() {
  static std::deque<OpenToken> tokens;
  return tokens;
}

}  // namespace

bool ListAdmitsRead(const std::string& origin, const std::string& url) {
  const std::optional<UrlOrigin> reader = OriginOfUrl(origin);
  const std::optional<UrlOrigin> target = OriginOfUrl(url);
  if (!reader || !target || reader == target) return false;
  if (target->scheme != "http" && target->scheme != "https") return false;
  // The list is read afresh on each call, under a member name derived from this host instance's
  // id, so the latest published list counts.
  const std::string member = CrossOriginListMember(HostInstanceId());
  const Json::Value record = RegistryGetAppMembers({member});
  // A record that is not a JSON object admits nothing, so no entry can be consulted.
  if (!record.isObject()) return false;
  // WhitelistAdmits makes the final decision from that member's entries, given both the reader's
  // origin and the full target URL.
  return WhitelistAdmits(CrossOriginEntriesFromJson(record[member]), origin, url);
}

std::string IssueReadToken(const std::string& origin) {
  // When no GUID text can be made, the empty token is returned and nothing is recorded, so nothing
  // can later match it.
  std::string token = NewGuidText();
  if (token.empty()) return token;
  std::deque<OpenToken>& tokens = OpenTokens();
  // Caps the queue at kOpenTokensKept. With 512 tokens open, the next issue pops the oldest before
  // pushing, so the size stays 512, and a later use of the dropped token fails in TakeReadToken.
  if (tokens.size() >= kOpenTokensKept) tokens.pop_front();
  // The origin is stored exactly as given, and is only parsed when the token is taken.
  tokens.push_back({token, origin});
  return token;
}

// Consumes a token. The search runs from the oldest entry and stops at the first match, which is
// erased whether or not the origins agree. A token therefore passes at most once, and an attempt
// with a wrong origin also uses it up.
bool TakeReadToken(const std::string& token, const std::string& origin) {
  // An empty token is refused before any search, so an empty header value never matches an entry.
  if (token.empty()) return false;
  std::deque<OpenToken>& tokens = OpenTokens();
  for (auto it = tokens.begin(); it != tokens.end(); ++it) {
    if (it->token != token) continue;
    // Origins are compared after parsing, not as raw text, so different spellings of the same
    // origin still count as the same.
    const bool same = OriginOfUrl(it->origin) == OriginOfUrl(origin);
    tokens.erase(it);
    // Two texts that both fail to parse compare equal as empty optionals, so the has_value check
    // is what stops them from passing.
    return same && OriginOfUrl(origin).has_value();
  }
  // A token that was never issued, was already taken, or was pushed out of the queue fails here.
  return false;
}

// Does nothing for a null context or an origin that yields no parsed origin, leaving the engine's
// own fetch and XMLHttpRequest in place for that document.
void RouteScriptReads(JSCContext* context, const std::string& origin) {
  if (context == nullptr || !OriginOfUrl(origin)) return;
  ScriptExceptionScope scope(context);
  // Evaluating the embedded text yields the installer function itself, not a call of it; the
  // installer runs below with the C++ callbacks as its arguments.
  GRef<JSCValue> install(jsc_context_evaluate(context, kRouteReads, -1));
  // If evaluation threw, yielded nothing or yielded no function, the document is left without
  // replacements and no handler is made.
  if (scope.Failed() || !install || !jsc_value_is_function(install.get())) return;
  // A single shared handler backs both functions, so admits and issue always judge against the
  // same origin.
  auto routes = std::make_shared<ReadRoutes>(origin);
  // Each name given here is what Execute sees as call.name, so "admits" must match the branch
  // there, while any other name acts as issue.
  GRef<JSCValue> admits = NewScriptFunction(context, "admits", routes);
  GRef<JSCValue> issue = NewScriptFunction(context, "issue", routes);
  // The installer gets admits, issue and the two header names in that order, matching its
  // parameter list. It returns nothing of use, so the result is only held long enough to be
  // released.
  GRef<JSCValue> ignored(jsc_value_function_call(install.get(), JSC_TYPE_VALUE, admits.get(),
                                                 JSC_TYPE_VALUE, issue.get(), G_TYPE_STRING,
                                                 kCrossOriginReadHeader, G_TYPE_STRING,
                                                 kCrossOriginCredentialsHeader, G_TYPE_NONE));
}

}  // namespace duvo3
