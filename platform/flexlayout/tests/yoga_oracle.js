// The flex layout tests' oracle: yoga-layout 1.9.3 (its asm.js build) under node.
//   node yoga_oracle.js PACKAGE_DIR layout    < {"trees": [...]}  prints {"boxes": [[[l, t, w, h], ...], ...],
//                                                                         "exact": [[[l, t, r, b], ...], ...]}
//   node yoga_oracle.js PACKAGE_DIR fixtures                      prints {"fixtures": [...]}
//   node yoga_oracle.js PACKAGE_DIR bench     < {"tree", "runs", "dirty"}  prints microseconds per layout
// Trees use the engine's numbering (position Relative 1, Absolute 2); only this script maps it to
// 1.9.3's. Fixtures are the package's browser-generated test files, run against a recording stand-in
// of the package's API, so that the engine can replay each one and check its expected boxes.
"use strict";
const fs = require("fs");
const path = require("path");

const packageDir = process.argv[2];
const mode = process.argv[3];

function readStdin() {
  return fs.readFileSync(0, "utf8");
}

// Builds a described tree; `built`, when given, receives [node, measured] of every node in pre-order.
function buildNode(Yoga, description, built, config) {
  const unitSetter = (node, name, v, edge) => {
    // v: [value, unit] with unit 1 points, 2 percent, 3 auto
    const args = edge === undefined ? [] : [edge];
    if (v[1] === 3) node["set" + name + "Auto"](...args);
    else if (v[1] === 2) node["set" + name + "Percent"](...args, v[0]);
    else node["set" + name](...args, v[0]);
  };
  const build = (d) => {
    const n = config ? Yoga.Node.createWithConfig(config) : Yoga.Node.create();
    if (built) built.push([n, !!d.measure]);
    if ("flexDirection" in d) n.setFlexDirection(d.flexDirection);
    if ("justify" in d) n.setJustifyContent(d.justify);
    if ("alignItems" in d) n.setAlignItems(d.alignItems);
    if ("alignSelf" in d) n.setAlignSelf(d.alignSelf);
    if ("alignContent" in d) n.setAlignContent(d.alignContent);
    if ("wrap" in d) n.setFlexWrap(d.wrap);
    if ("overflow" in d) n.setOverflow(d.overflow);
    if ("positionType" in d) n.setPositionType(d.positionType === 2 ? Yoga.POSITION_TYPE_ABSOLUTE : Yoga.POSITION_TYPE_RELATIVE);
    if ("grow" in d) n.setFlexGrow(d.grow);
    if ("shrink" in d) n.setFlexShrink(d.shrink);
    if ("basis" in d) {
      // auto is the default; 1.9.3's binding has no setter for it.
      if (d.basis[1] === 3) {
      } else if (d.basis[1] === 2) n.setFlexBasisPercent(d.basis[0]);
      else n.setFlexBasis(d.basis[0]);
    }
    for (const name of ["Width", "Height", "MinWidth", "MinHeight", "MaxWidth", "MaxHeight"]) {
      const key = name[0].toLowerCase() + name.slice(1);
      if (key in d) unitSetter(n, name, d[key]);
    }
    for (const [key, name] of [["margin", "Margin"], ["padding", "Padding"], ["position", "Position"]]) {
      for (const [edge, value, unit] of d[key] || []) {
        if (unit === 3) n.setMarginAuto(edge);
        else if (unit === 2) n["set" + name + "Percent"](edge, value);
        else n["set" + name](edge, value);
      }
    }
    if ("aspectRatio" in d) n.setAspectRatio(d.aspectRatio);
    if (d.measure) {
      const [textWidth, lineHeight] = d.measure;
      n.setMeasureFunc((width, widthMode, height, heightMode) => {
        const m = measureText(Yoga, textWidth, lineHeight, width, widthMode, height, heightMode);
        return { width: m[0], height: m[1] };
      });
    }
    (d.children || []).forEach((c, i) => n.insertChild(build(c), i));
    return n;
  };
  return build(description);
}

// Each tree's boxes as rounded to whole points and, in `exact`, unrounded in the root's
// coordinates [left, top, right, bottom], to tell a half-point tie from a real difference.
function layoutTrees(Yoga, trees) {
  const unrounded = Yoga.Config.create();
  unrounded.setPointScaleFactor(0);
  const boxes = [];
  const exact = [];
  for (const t of trees) {
    const w = t.width === null ? Yoga.UNDEFINED : t.width;
    const h = t.height === null ? Yoga.UNDEFINED : t.height;
    const dir = t.direction === 2 ? Yoga.DIRECTION_RTL : Yoga.DIRECTION_LTR;
    for (const config of [null, unrounded]) {
      const root = buildNode(Yoga, t.root, undefined, config);
      root.calculateLayout(w, h, dir);
      const out = [];
      const walk = (n, x, y) => {
        const l = n.getComputedLeft(), tp = n.getComputedTop();
        if (config) out.push([x + l, y + tp, x + l + n.getComputedWidth(), y + tp + n.getComputedHeight()]);
        else out.push([l, tp, n.getComputedWidth(), n.getComputedHeight()]);
        for (let i = 0; i < n.getChildCount(); i++) walk(n.getChild(i), x + l, y + tp);
      };
      walk(root, 0, 0);
      (config ? exact : boxes).push(out);
      root.freeRecursive();
    }
  }
  return { boxes, exact };
}

// Mean microseconds of one layout of a tree (built fresh for each full layout; for dirty, one leaf
// in the middle marked dirty before each layout), over `runs` layouts after two warm-up layouts.
function benchTree(Yoga, description, runs, dirty) {
  const build = (d) => buildNode(Yoga, d);
  const all = [];
  let root = buildNode(Yoga, description, all);
  root.calculateLayout(Yoga.UNDEFINED, Yoga.UNDEFINED, Yoga.DIRECTION_LTR);
  let leaf = null;
  for (let i = Math.floor(all.length / 2); i < all.length && !leaf; i++) if (all[i][1]) leaf = all[i][0];
  let total = 0n;
  for (let r = -2; r < runs; r++) {
    let target = root;
    if (dirty) leaf.markDirty();
    else { root.freeRecursive(); root = build(description); target = root; }
    const start = process.hrtime.bigint();
    target.calculateLayout(Yoga.UNDEFINED, Yoga.UNDEFINED, Yoga.DIRECTION_LTR);
    const end = process.hrtime.bigint();
    if (r >= 0) total += end - start;
  }
  root.freeRecursive();
  return Number(total) / 1000 / runs;
}

// The measured leaves' content: a text of textWidth points in lines of lineHeight, wrapped to the
// width offered. The engine's tests compute the same in double precision from the same floats.
function measureText(Yoga, textWidth, lineHeight, width, widthMode, height, heightMode) {
  let w = textWidth;
  if (widthMode === Yoga.MEASURE_MODE_EXACTLY) w = width;
  else if (widthMode === Yoga.MEASURE_MODE_AT_MOST) w = Math.min(textWidth, width);
  const lines = w >= 1 ? Math.max(1, Math.ceil(textWidth / w - 1e-9)) : Math.max(1, Math.ceil(textWidth));
  let h = lines * lineHeight;
  if (heightMode === Yoga.MEASURE_MODE_EXACTLY) h = height;
  else if (heightMode === Yoga.MEASURE_MODE_AT_MOST) h = Math.min(h, height);
  return [w, h];
}

// A stand-in of the package's API that records what a fixture does.
function recordFixtures(Real) {
  const files = fs.readdirSync(path.join(packageDir, "tests", "Facebook.Yoga")).filter((f) => f.endsWith(".js")).sort();
  const fixtures = [];
  let current = null;
  let lastGetter = null;
  let nextId = 0;
  const unsupported = (what) => { if (current && !current.unsupported.includes(what)) current.unsupported.push(what); };
  class RecNode {
    constructor() { this.id = nextId++; current.ops.push(["create", this.id]); this.children = []; }
  }
  const recorded = ["setWidth", "setHeight", "setMinWidth", "setMinHeight", "setMaxWidth", "setMaxHeight", "setFlexGrow",
    "setFlexShrink", "setFlexBasis", "setFlex", "setFlexDirection", "setJustifyContent", "setAlignItems", "setAlignSelf",
    "setAlignContent", "setFlexWrap", "setPositionType", "setPosition", "setMargin", "setPadding", "setOverflow",
    "setAspectRatio", "setMarginAuto", "setWidthAuto", "setHeightAuto", "setWidthPercent", "setHeightPercent"];
  for (const m of recorded) {
    RecNode.prototype[m] = function (...args) {
      if (m === "setPositionType") args = [args[0] === Real.POSITION_TYPE_ABSOLUTE ? 2 : 1];
      current.ops.push(["set", this.id, m, ...args]);
    };
  }
  for (const m of ["setBorder", "setDisplay", "setMeasureFunc", "getComputedMargin", "getComputedPadding", "getComputedBorder", "markDirty"]) {
    RecNode.prototype[m] = function () { unsupported(m); return 0; };
  }
  RecNode.prototype.insertChild = function (child, index) { current.ops.push(["insert", this.id, child.id, index]); this.children.splice(index, 0, child); };
  RecNode.prototype.removeChild = function (child) { current.ops.push(["remove", this.id, child.id]); };
  RecNode.prototype.getChildCount = function () { return this.children.length; };
  RecNode.prototype.getChild = function (i) { return this.children[i]; };
  RecNode.prototype.calculateLayout = function (w, h, dir) {
    current.ops.push(["calculate", this.id, Number.isNaN(w) || w === undefined ? null : w, Number.isNaN(h) || h === undefined ? null : h, dir === Real.DIRECTION_RTL ? 2 : 1]);
  };
  for (const f of ["Left", "Top", "Width", "Height"]) {
    RecNode.prototype["getComputed" + f] = function () { lastGetter = [this.id, f]; return NaN; };
  }
  RecNode.prototype.freeRecursive = function () {};
  RecNode.prototype.free = function () {};
  const Rec = Object.assign({}, Real);
  Rec.Node = { create: () => new RecNode(), createDefault: () => new RecNode(), createWithConfig: () => new RecNode() };
  Rec.Config = { create: () => ({ free() {}, setPointScaleFactor() { unsupported("setPointScaleFactor"); }, setExperimentalFeatureEnabled() { unsupported("setExperimentalFeatureEnabled"); }, setUseWebDefaults() { unsupported("setUseWebDefaults"); } }) };
  Rec.getInstanceCount = () => 0;
  global.Yoga = Rec;
  const realAssert = console.assert;
  console.assert = (cond, message) => {
    const m = /^(-?[0-9.e+-]+) === \w+\.getComputed(Left|Top|Width|Height)\(\) \(/.exec(message || "");
    if (m && lastGetter && current) current.ops.push(["expect", lastGetter[0], lastGetter[1], Number(m[1])]);
  };
  const tests = [];
  global.it = (name, fn) => tests.push({ name, fn });
  global.getMeasureCounter = () => ({ inc() { return { width: 0, height: 0 }; }, get() { return 0; } });
  global.getMeasureCounterMax = global.getMeasureCounter;
  global.getMeasureCounterMin = global.getMeasureCounter;
  for (const f of files) {
    tests.length = 0;
    // The fixture's own "var Yoga = Yoga || require(...)" keeps the stand-in passed in.
    const source = fs.readFileSync(path.join(packageDir, "tests", "Facebook.Yoga", f), "utf8");
    new Function("Yoga", "it", "require", source)(Rec, global.it, require);
    for (const t of tests) {
      current = { file: f, name: t.name, ops: [], unsupported: [] };
      nextId = 0;
      lastGetter = null;
      try { t.fn(); } catch (e) { current.unsupported.push("error: " + e.message); }
      fixtures.push(current);
    }
  }
  console.assert = realAssert;
  return fixtures;
}

require(path.join(packageDir, "dist", "entry-browser.js"));
const Yoga = require(path.join(packageDir, "dist", "entry-browser.js"));
if (mode === "layout") {
  const input = JSON.parse(readStdin());
  process.stdout.write(JSON.stringify(layoutTrees(Yoga, input.trees)));
} else if (mode === "bench") {
  const input = JSON.parse(readStdin());
  process.stdout.write(String(benchTree(Yoga, input.tree, input.runs, input.dirty)));
} else if (mode === "fixtures") {
  process.stdout.write(JSON.stringify({ fixtures: recordFixtures(Yoga) }));
} else {
  process.stderr.write("usage: yoga_oracle.js PACKAGE_DIR layout|fixtures\n");
  process.exit(2);
}
