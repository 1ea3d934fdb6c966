// The page checks itself and reports each result to the host through the test probe.
(async function () {
  const report = (line) => duvoProbe.call("ProbeReport", false, line);
  let failures = 0;
  const check = (name, ok, detail) => {
    if (!ok) failures++;
    report((ok ? "PASS " : "FAIL ") + name + (ok ? "" : " " + detail));
  };
  const identity = JSON.parse(duvoProbe.identity());
  const encrypted = !identity.devMode;
  const base = "duvo-app://" + identity.appId + "/";

  // Who the page is, as the host recorded it before the load.
  check("identity", identity.type === "app" && identity.name === "E2E App" &&
        identity.browserId === identity.pageId, JSON.stringify(identity));
  check("location", location.href === base + "index.html", location.href);
  check("language", navigator.language === "zh-CN", navigator.language);

  // Sub-resources of the page itself.
  check("stylesheet", getComputedStyle(document.getElementById("styled")).marginLeft === "37px",
        getComputedStyle(document.getElementById("styled")).marginLeft);
  check("script", window.libLoaded === "lib loaded", String(window.libLoaded));

  async function load(url) {
    try {
      const response = await fetch(url);
      const blob = await response.blob();
      return { ok: response.ok, type: blob.type, text: await blob.text() };
    } catch (error) {
      return { ok: false, error: String(error) };
    }
  }
  const served = [
    ["css", "css/main.css", "text/css", "#styled"],
    ["min.js", "js/lib.min.js", "text/javascript", "libLoaded"],
    ["json", "data/info.json", "application/json", "\"answer\": 42"],
    ["blank in name", "sub%20dir/with%20space.html", "text/html", "blank in the name"],
    ["no extension", "README", "text/html", "no dot here"],
    ["white-listed image", "images/dot.png", "image/png", "PNG"],
  ];
  for (const [name, path, type, needle] of served) {
    const result = await load(path.startsWith("duvo-app:") ? path : base + path);
    check("serve " + name, result.ok && result.type === type && result.text.includes(needle),
          JSON.stringify(result).slice(0, 200));
  }

  // Another host in the address is not this application: nothing is served for it (an image
  // may be loaded across origins, so only the scheme's handler refuses it).
  const otherHost = await new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve(image.naturalWidth === 1);
    image.onerror = () => resolve(false);
    image.src = "duvo-app://another-id/images/dot.png";
  });
  check("other host refused", !otherHost, "image loaded");

  // A plain file that is not white-listed is only served in developer mode.
  const plain = await load(base + "plain.txt");
  check("plain file " + (encrypted ? "refused" : "served"),
        encrypted ? !plain.ok : plain.ok && plain.text.includes("PLAIN TEXT!"),
        JSON.stringify(plain));

  // A large file is decrypted aside: a small request made meanwhile is answered at once.
  if (encrypted) {
    const startedAt = performance.now();
    const big = fetch(base + "big.bin").then((r) => r.arrayBuffer())
                                      .then((b) => ({ size: b.byteLength, at: performance.now() }));
    await new Promise((resolve) => setTimeout(resolve, 30));
    const smallStart = performance.now();
    const small = await load(base + "css/main.css");
    const smallTime = performance.now() - smallStart;
    const bigDone = await big;
    const bigTime = bigDone.at - startedAt;
    check("large file aside", small.ok && bigDone.size === 16777216 && smallTime * 3 < bigTime,
          "small " + smallTime.toFixed(0) + " ms, large " + bigTime.toFixed(0) + " ms");
  }

  // Nothing outside the application folder, however the path is written.
  const attempts = ["..%2fsecret.txt", "%2e%2e/secret.txt", "%2e%2e%2fsecret.txt",
                    "css/..%2f..%2fsecret.txt", "%2fetc%2fpasswd", "%5c..%5csecret.txt",
                    "..%5csecret.txt", "a%00b.html", "link.txt", "../secret.txt", "",
                    "css"];
  for (const attempt of attempts) {
    const result = await load(base + attempt);
    check("refused " + JSON.stringify(attempt),
          !result.ok && !(result.text || "").includes("TOP SECRET") &&
          !(result.text || "").includes("root:"), JSON.stringify(result).slice(0, 200));
  }

  // A waiting call answered through the reply store, and one that is never answered.
  check("waiting call", duvoProbe.call("ProbeEcho", true, "ping") === "ping back", "");
  let started = Date.now();
  const failed = duvoProbe.call("ProbeFailing", true, "x");
  let waited = Date.now() - started;
  check("waiting call whose executor fails", failed === "null" && waited < 2500,
        failed + " after " + waited + " ms");
  started = Date.now();
  const silent = duvoProbe.call("ProbeSilent", true, "x");
  waited = Date.now() - started;
  check("waiting call time-out", silent === "null" && waited >= 2900 && waited < 6000,
        silent + " after " + waited + " ms");
  check("answer after time-out", duvoProbe.call("ProbeEcho", true, "pong") === "pong back", "");

  // The hidden browser keeps its timers at their rate.
  const ticks = await new Promise((resolve) => {
    let count = 0;
    const timer = setInterval(() => count++, 50);
    setTimeout(() => { clearInterval(timer); resolve(count); }, 2000);
  });
  check("timer rate", ticks >= 30, ticks + " ticks in 2 s");

  report("DONE " + (failures === 0 ? "ok" : failures + " failed"));
  duvoProbe.call("ProbeClose", false, "");
})();
