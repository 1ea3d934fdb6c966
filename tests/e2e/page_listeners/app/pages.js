// The names of the pages the window lists.
function listedPages() {
  var all = dwin.getAllPage();
  return typeof all === 'string' ? JSON.parse(all) : all;
}
