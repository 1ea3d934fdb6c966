// The tour checks each piece as it goes. What it finds goes to the console, which in developer
// mode (a plain manifest.json) lands in the application log, logs/tour.log: a line
// "FAIL <page>: ..." for each check that failed and, at the end, "CHECKED <page> passed=N
// failed=M". The test command reads these lines. Copying a piece? Leave its checks behind.
function Checks(page) {
  this.page = page;
  this.passed = 0;
  this.failed = 0;
}

// Values compare as JSON texts, so arrays and records compare by content.
Checks.prototype.expect = function (what, actual, expected) {
  if (JSON.stringify(actual) === JSON.stringify(expected)) {
    this.passed++;
    return;
  }
  this.failed++;
  console.log('FAIL ' + this.page + ': ' + what + ': got ' + JSON.stringify(actual) +
              ', expected ' + JSON.stringify(expected));
};

Checks.prototype.done = function () {
  console.log('CHECKED ' + this.page + ' passed=' + this.passed + ' failed=' + this.failed);
};
