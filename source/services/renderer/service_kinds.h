// The services' kinds in the web process: databases, registry objects, text files and
// workbooks among dapp's families of the application's objects, download and upload tasks
// after them, and the transfers' rule from the extension's initialisation data.
#pragma once

namespace duvo3 {

// Adds the families' methods to dapp, in their documented order, and the transfers' settings.
void RegisterServiceKinds();

// The installation's rule for certificate errors, read from the initialisation data, reaches
// the transfers: only a true value turns their checks off.
void RegisterTransferSettings();

}  // namespace duvo3
