// The process-wide values of the running application.
//
// Each value exists once per process and is made on first use (a function-local static), so
// no file depends on another file's static initialisation order. The values are written on the
// main thread during start-up (or when a render process meets its first browser) and read
// without locks afterwards: everything the IO-side code reads (AppFolder, DevMode,
// DvoWhiteList, DefaultCipherKey, ContentTypeMap) is complete before the first browser exists.
// Texts are narrow UTF-8; folders carry a trailing "/" once set.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace duvo3 {

// Types owned by later parts of the host; only references to them are kept here.
class AppInfo;
class Browser;
class ProcessApp;
class AppSchemeHandlerFactory;
class BrowserClient;

inline constexpr const char* kDefaultAppName = "duvo3app";
// The built-in default of the cipher key setting (24 characters).
inline constexpr const char* kDefaultCipherKeyDefault = "duvo3-default-cipher-k24";

// ---- Paths and names ----
std::string& AppName();           // initially "duvo3app"
std::string& AppFolder();         // application folder
std::string& ExeFolder();         // folder of the program, "config.ini", "contentType.properties"
std::string& DllFolder();         // folder whose "bin" sub-folder holds the browser engine
std::string& ProgramFileName();   // file name of the program
std::string& AppId();             // application id
std::string& LaunchParams();      // JSON array text of the command line
std::string& HostLogPath();       // host log file
std::string& AppLogPath();        // application log file
std::string& LogFolder();         // folder of the application log
std::string& CachePath();         // root cache folder of the browser engine
std::string& ProxyServer();       // proxy server or PAC URL
std::string& ProxyUserName();
std::string& ProxyPassword();
// The names of the shared kernel objects: "shareMemory_", "shareMemoryTemp_", "shareMmMutex_",
// "shareMmMutexTemp_" and "Semaphore_", each followed by AppId().
std::string& ShareMemoryName();
std::string& ShareMemoryTempName();
std::string& ShareMmMutexName();
std::string& ShareMmMutexTempName();
std::string& SemaphoreName();
std::string& OpenerWinName();     // window brought to the front when a window closes
std::string& PendingTabUrl();     // URL that the next created browser loads

// ---- Flags and numbers ----
bool& DevMode();                  // false initially
bool& InRendererProcess();        // false initially
std::int64_t& LogSizeLimit();     // 0 initially
double& ScaleFactor();            // 1.0 initially
GtkWidget*& MainWindowHandle();   // the hidden main window; null initially

// ---- Records, references and collections ----
// The manifest settings of the browser process. Defined beside AppInfo, which owns its layout.
AppInfo& RunningAppInfo();
std::map<std::string, std::string>& SwitchMap();        // extra browser switches
std::vector<std::string>& DvoWhiteList();               // masks of files served unencrypted
std::vector<std::shared_ptr<Browser>>& OpenBrowsers();  // in creation order
std::shared_ptr<ProcessApp>& ProcessAppInstance();
std::shared_ptr<AppSchemeHandlerFactory>& AppSchemeFactoryInstance();
std::shared_ptr<BrowserClient>& BrowserClientInstance();
std::map<std::string, std::string>& ContentTypeMap();   // extension (with ".") -> content type
std::string& DefaultCipherKey();                        // initially kDefaultCipherKeyDefault
std::string& LastNavigationMethod();
std::multimap<std::string, std::string>& LastNavigationHeaders();
std::string& LastNavigationPostData();                  // the raw POST body

// Kept by their owners, beside their types: the application object and its accessors, the
// browser list, the script object cache and listener map, the popup stash and the system
// information record.

}  // namespace duvo3
