// window.external of the documents in IE views, in the web processes of the separate engine
// context (the initialisation data says "ieView": true). Such a process gives trusted
// documents (the application's own origin and the manifest's "trustedOrigins", the rule dapp
// follows) this object and none of the host objects; other documents get nothing.
//
//   createEvent(name)            declares a custom event of the view; true
//   raiseEvent(name, values...)  false for an undeclared name; else the browser process is asked
//                                (a waiting "RaiseEvent" call of kind "iepage", see below) and
//                                the answer says whether a listener of "On" + name got it
//   getStr(key)                  the application's shared text under the upper-cased key ("")
//   putStr(key, value)           stores the text under the upper-cased key; true
//   sixteenToTen(hex)            the decimal text of the hexadecimal number ("" when it is none)
//
// The listener table of an IE page lives in the browser process, which alone can post to the
// listener's web process. raiseEvent therefore sends "RaiseEvent" addressed to the IE page (its
// name and window name from the view's browser identity) through the view's main frame and
// waits, at most kCallTimeout, on the view's call semaphore: the browser process's executor
// finds the listener, posts the raised event (kIePageEventRaised) with the name and the values,
// files the answer (bool) under the page name followed by "RaiseEvent" and releases the
// semaphore.
//
// Used on the render process's main thread.
#pragma once

namespace duvo3 {

// Fills the context slot of IE views (ContextSlot::kIeExternal) with window.external.
void RegisterIeExternalInstaller();

}  // namespace duvo3
