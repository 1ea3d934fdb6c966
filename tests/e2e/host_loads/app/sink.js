// The application's page that the cases ask for (sink.html, or the start page asked for with a
// case): run with the host's objects, it files what it ran with and the query and hash it was
// given, for the start page to read.
var SINK_CASE = new URLSearchParams(location.search).get('case');
(function () {
  'use strict';
  if (SINK_CASE === null) return;
  var objects = [typeof window.dapp, typeof window.duvo];
  console.log('SINK-RAN ' + SINK_CASE + ' ' + objects.join(','));
  if (typeof dapp === 'object') {
    dapp.putStr('ran-' + SINK_CASE,
                JSON.stringify({objects: objects, query: location.search, hash: location.hash}));
  }
})();
