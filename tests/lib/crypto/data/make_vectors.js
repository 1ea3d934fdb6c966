// Run outside the source tree with Node.js and the npm package rijndael-js installed beside it:
//   node --openssl-legacy-provider make_vectors.js bf  > blowfish_cbc_vectors.txt
//   node --openssl-legacy-provider make_vectors.js aes > rijndael_cbc_vectors.txt
// Generates CBC vectors (zero IV, padding of n bytes of value n) for the tests' fixtures.
const crypto = require("crypto");
const Rijndael = require("rijndael-js");
const hex = (b) => (b.length ? Buffer.from(b).toString("hex").toUpperCase() : "-");
function pad(buf, B) { const n = B - (buf.length % B); return Buffer.concat([buf, Buffer.alloc(n, n)]); }

// sanity: FIPS-197 AES-128 vector through rijndael-js ECB
{
  const r = new Rijndael(Buffer.from("000102030405060708090a0b0c0d0e0f", "hex"), "ecb");
  const c = Buffer.from(r.encrypt(Buffer.from("00112233445566778899aabbccddeeff", "hex"), 128));
  if (c.toString("hex") !== "69c4e0d86a7b0430d8cdb78070b4c55a") throw new Error("rijndael-js self check");
}

function bfKey(k) { let z = k.indexOf(0); if (z >= 0) k = k.subarray(0, z); return k.subarray(0, 56); }
function bf(key, plain) {
  const e = crypto.createCipheriv("bf-cbc", bfKey(key), Buffer.alloc(8, 0));
  return Buffer.concat([e.update(plain), e.final()]);
}
function aesClass(k) { return k <= 16 ? 16 : k <= 24 ? 24 : k <= 32 ? 32 : 16; }
function aes(key, plain) {
  const L = aesClass(key.length);
  const material = Buffer.alloc(L, 0); key.copy(material, 0, 0, Math.min(L, key.length));
  const r = new Rijndael(material, "cbc");
  const out = Buffer.from(r.encrypt(pad(plain, L), L * 8, Buffer.alloc(L, 0)));
  if (L === 16) { // cross-check the 128-bit class against OpenSSL
    const e = crypto.createCipheriv("aes-128-cbc", material, Buffer.alloc(16, 0));
    const o = Buffer.concat([e.update(plain), e.final()]);
    if (!o.equals(out)) throw new Error("aes-128 mismatch");
  }
  return out;
}
const S = (s) => Buffer.from(s, "latin1");
const bin = (n, seed) => Buffer.from(Array.from({ length: n }, (_, i) => (i * 37 + seed * 11 + 3) & 255));
const keys = {
  def: S("duvo3-default-cipher-k24"),
  abc: S("abc"),
  high: Buffer.from([0xc3, 0xa9, 0x74, 0xe9, 0xff, 0x80, 0x6b, 0x65, 0x79]),
  k60: S("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX"),
  nul: Buffer.from([0x61, 0x62, 0x00, 0x63, 0x64]),
  one: S("k"),
  k5: S("fives"), k16: S("sixteen-byte-key"), k17: S("seventeen-byte-ke"), k20: S("twenty-byte-key-1234"),
  k25: S("twenty-five-byte-key-1234"), k32: S("thirty-two-byte-key-0123456789ab"),
  k40: S("forty-byte-key-forty-byte-key-forty-byte"),
  high32: Buffer.from(Array.from({ length: 32 }, (_, i) => 0x80 + i * 3)),
};
const texts = [S(""), S("Hello, world!"), S("12345678"), S("0123456789ABCDEF"), bin(23, 1),
  S("{\"id\":\"demo\",\"name\":\"A demo application\",\"version\":\"1.0\"}"), bin(24, 2), bin(32, 3), bin(100, 4)];
const mode = process.argv[2];
const lines = [];
if (mode === "bf") {
  const ks = ["def", "abc", "high", "k60", "nul", "one"];
  ks.forEach((k, i) => { for (const t of [texts[0], texts[(i % 8) + 1], texts[((i + 3) % 8) + 1]]) lines.push([hex(keys[k]), hex(t), hex(bf(keys[k], t))].join(" ")); });
} else {
  const ks = ["def", "abc", "k5", "k16", "k17", "k20", "k25", "k32", "k40", "high", "high32"];
  ks.forEach((k, i) => { for (const t of [texts[0], texts[(i % 8) + 1], texts[((i + 4) % 8) + 1]]) lines.push([hex(keys[k]), hex(t), hex(aes(keys[k], t))].join(" ")); });
}
console.log(lines.join("\n"));
