'use strict';
// The page of `netdb graph -o x.html`: draws the summary, a network or the
// CPUs on no network from the data block, with pan, zoom, search and each
// record. Every value from the file is written as text (textContent and
// attribute values), never parsed as markup.
(() => {
  const data = JSON.parse(document.getElementById('netdb-data').textContent);
  const SVG = 'http://www.w3.org/2000/svg';

  function svg(tag, attrs, text) {
    const e = document.createElementNS(SVG, tag);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, String(v));
    if (text !== undefined) e.textContent = String(text);
    return e;
  }
  function html(tag, attrs, text) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, String(v));
    if (text !== undefined) e.textContent = String(text);
    return e;
  }

  // Records by identifier.
  const col = (table, name) => data.fields[table].findIndex(f => f[0] === name);
  const S = { cpu: col('Station', 'CPU ID'), type: col('Station', 'Cpu Type Name'), relay: col('Station', 'Relay UNIT ID') };
  const U = { unit: col('Unit', 'UNIT ID'), cpu: col('Unit', 'CPU ID'), link: col('Unit', 'Link Type'),
              net: col('Unit', 'Network Number'), st: col('Unit', 'Station Number') };
  const stationOf = new Map(data.stations.map(r => [r[S.cpu], r]));
  const unitOf = new Map(data.units.map(r => [r[U.unit], r]));
  const unitsOfCpu = new Map();
  for (const u of data.units) {
    if (!unitsOfCpu.has(u[U.cpu])) unitsOfCpu.set(u[U.cpu], []);
    unitsOfCpu.get(u[U.cpu]).push(u);
  }
  const relayed = new Map(data.relayed);
  const nets = data.networks.map(n => Object.assign(n, { id: n.kind + '=' + n.key }));
  const netById = new Map(nets.map(n => [n.id, n]));
  const listedIn = new Map();
  for (const n of nets) {
    for (const [cpu] of n.stations) {
      if (!listedIn.has(cpu)) listedIn.set(cpu, []);
      if (!listedIn.get(cpu).includes(n)) listedIn.get(cpu).push(n);
    }
  }
  const elsewhere = data.stations.map(r => r[S.cpu]).filter(c => !listedIn.has(c));

  const plural = (n, w) => n + ' ' + w + (n === 1 ? '' : 's');
  const title = n => n.kind === 'zenring' ? 'Zenring network ' + n.key
    : 'CC-Link line of unit ' + n.key + ' (CPU ' + n.owner + ')';
  const answer = n => n.kind === 'zenring'
    ? plural(n.stations.length, 'station') + ' listed, total ' + (n.total < 0 ? 'not recorded' : n.total)
    : plural(Math.max(n.stations.length - 1, 0), 'station') + ' behind it, total ' + n.total;
  const cpuType = cpu => (stationOf.get(cpu) || [])[S.type] || '';

  // The frame: a bar (title, back, search), the picture, the record, the legend.
  const bar = html('header');
  const back = html('button', { id: 'back', type: 'button', title: 'Back to the summary' }, '\u2190 Summary');
  const heading = html('h1', { id: 'heading' });
  const search = html('input', { id: 'search', type: 'search', placeholder: 'Search CPU, unit or name',
                                 'aria-label': 'Search CPUs, units and stations', autocomplete: 'off' });
  const results = html('ul', { id: 'results' });
  const searchBox = html('div', { id: 'search-box' });
  searchBox.append(search, results);
  bar.append(back, heading, searchBox);
  const picture = svg('svg', { id: 'picture', role: 'img' });
  const record = html('aside', { id: 'record', hidden: '' });
  const legend = html('footer', { id: 'legend' });
  const tip = html('div', { id: 'tip', hidden: '' });
  document.body.append(bar, picture, record, legend, tip);

  function buildLegend() {
    const items = [['cpu', 'CPU'], ['cpu host', 'host station'], ['zenring', 'Zenring network'],
                   ['cclink', 'CC-Link line'], ['match', 'search match']];
    for (const [cls, text] of items) {
      const s = svg('svg', { width: 22, height: 14 });
      s.append(svg('rect', { class: 'node ' + cls, x: 1, y: 1, width: 20, height: 12, rx: 3 }));
      const item = html('span');
      item.append(s, document.createTextNode(text));
      legend.append(item);
    }
    for (const [cls, text] of [['edge zenring', 'Zenring link'], ['edge cclink', 'CC-Link link'],
                               ['edge relay', 'relay'], ['edge shared', 'CPUs listed on both']]) {
      const s = svg('svg', { width: 28, height: 14 });
      s.append(svg('line', { class: cls, x1: 1, y1: 7, x2: 27, y2: 7 }));
      const item = html('span');
      item.append(s, document.createTextNode(text));
      legend.append(item);
    }
    legend.append(html('span', { class: 'keys' }, 'wheel or pinch: zoom · drag: pan · + \u2212 0 keys'));
  }

  // Pan and zoom move the picture's viewBox.
  const view = { x: 0, y: 0, w: 100, h: 100, fit: null };
  function applyView() {
    picture.setAttribute('viewBox', [view.x, view.y, view.w, view.h].join(' '));
  }
  function fitTo(box) {
    const r = picture.getBoundingClientRect();
    const pad = 20;
    // Never larger than life: a small network keeps its nodes' own size.
    const scale = Math.max((box.w + 2 * pad) / Math.max(r.width, 1), (box.h + 2 * pad) / Math.max(r.height, 1), 1);
    view.w = r.width * scale;
    view.h = r.height * scale;
    view.x = box.x + box.w / 2 - view.w / 2;
    view.y = box.y + box.h / 2 - view.h / 2;
    applyView();
  }
  function zoom(factor, cx, cy) {
    const r = picture.getBoundingClientRect();
    const px = view.x + (cx === undefined ? 0.5 : (cx - r.left) / r.width) * view.w;
    const py = view.y + (cy === undefined ? 0.5 : (cy - r.top) / r.height) * view.h;
    view.w /= factor;
    view.h /= factor;
    view.x = px - (px - view.x) / factor;
    view.y = py - (py - view.y) / factor;
    applyView();
  }
  const pointers = new Map();
  let pinch = 0;
  let dragged = false;
  picture.addEventListener('wheel', e => {
    e.preventDefault();
    zoom(Math.exp(-e.deltaY * 0.002), e.clientX, e.clientY);
  }, { passive: false });
  picture.addEventListener('pointerdown', e => {
    pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
    dragged = false;
    if (pointers.size === 2) {
      const [a, b] = [...pointers.values()];
      pinch = Math.hypot(a.x - b.x, a.y - b.y);
    }
  });
  picture.addEventListener('pointermove', e => {
    const last = pointers.get(e.pointerId);
    if (!last) return;
    const r = picture.getBoundingClientRect();
    if (pointers.size === 1) {
      const dx = e.clientX - last.x, dy = e.clientY - last.y;
      if (Math.abs(dx) + Math.abs(dy) > 2) dragged = true;
      view.x -= dx * view.w / r.width;
      view.y -= dy * view.h / r.height;
      applyView();
    }
    pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
    if (pointers.size === 2) {
      const [a, b] = [...pointers.values()];
      const d = Math.hypot(a.x - b.x, a.y - b.y);
      if (pinch > 0 && d > 0) zoom(d / pinch, (a.x + b.x) / 2, (a.y + b.y) / 2);
      pinch = d;
      dragged = true;
    }
  });
  for (const type of ['pointerup', 'pointercancel', 'pointerleave']) {
    picture.addEventListener(type, e => { pointers.delete(e.pointerId); pinch = 0; });
  }
  document.addEventListener('keydown', e => {
    if (e.target === search || e.ctrlKey || e.metaKey || e.altKey) return;
    if (e.key === '+' || e.key === '=') zoom(1.25);
    else if (e.key === '-') zoom(0.8);
    else if (e.key === '0' && view.fit) fitTo(view.fit);
    else if (e.key === 'Escape') closeRecord();
  });

  // Nodes in a near-square grid, row after row.
  function grid(count, w, h, gap) {
    const cols = Math.max(1, Math.ceil(Math.sqrt(count * (h + gap) / (w + gap))));
    return i => ({ x: (i % cols) * (w + gap), y: Math.floor(i / cols) * (h + gap) });
  }

  const nodeAt = new Map();  // key ("cpu 70", "zenring=3") -> its group in the current view
  function node(layer, key, box, cls, lines, hover, onClick) {
    const g = svg('g', { class: 'node-group', 'data-key': key, tabindex: 0 });
    g.append(svg('rect', { class: 'node ' + cls, x: box.x, y: box.y, width: box.w, height: box.h, rx: 6 }));
    lines.forEach((line, i) => {
      g.append(svg('text', { x: box.x + 8, y: box.y + 16 + i * 14, class: i === 0 ? 'first' : '' }, line));
    });
    g.addEventListener('click', () => { if (!dragged) onClick(); });
    g.addEventListener('keydown', e => { if (e.key === 'Enter') onClick(); });
    g.addEventListener('pointerenter', e => showTip(hover, e));
    g.addEventListener('pointerleave', () => { tip.hidden = true; });
    layer.append(g);
    nodeAt.set(key, { g, box });
    return g;
  }
  function showTip(text, e) {
    tip.textContent = text;
    tip.style.left = (e.clientX + 12) + 'px';
    tip.style.top = (e.clientY + 12) + 'px';
    tip.hidden = false;
  }
  function edge(layer, a, b, cls, label) {
    const ax = a.x + a.w / 2, ay = a.y + a.h / 2, bx = b.x + b.w / 2, by = b.y + b.h / 2;
    layer.append(svg('line', { class: 'edge ' + cls, x1: ax, y1: ay, x2: bx, y2: by }));
    if (label) layer.append(svg('text', { class: 'edge-label', x: (ax + bx) / 2, y: (ay + by) / 2 - 3 }, label));
  }

  function clear() {
    picture.replaceChildren();
    nodeAt.clear();
    const edges = svg('g', { class: 'edges' });
    const nodes = svg('g', { class: 'nodes' });
    picture.append(edges, nodes);
    return { edges, nodes };
  }

  function finish(width, height) {
    view.fit = { x: 0, y: 0, w: Math.max(width, 1), h: Math.max(height, 1) };
    fitTo(view.fit);
    highlight();
  }

  // The summary: one node per network, lines placed after the Zenring
  // network of their master's CPU, edges between networks listing the same CPUs.
  function drawSummary() {
    const layers = clear();
    heading.textContent = 'Summary of ' + plural(data.stations.length, 'CPU') + ' and ' +
      plural(data.units.length, 'unit');
    back.hidden = true;
    const order = [];
    const placed = new Set();
    for (const n of nets.filter(n => n.kind === 'zenring')) {
      order.push(n);
      placed.add(n);
      for (const line of nets) {
        if (line.kind === 'cclink' && !placed.has(line) && (listedIn.get(line.owner) || []).includes(n)) {
          order.push(line);
          placed.add(line);
        }
      }
    }
    for (const n of nets) if (!placed.has(n)) order.push(n);
    const W = 230, H = 62;
    const at = grid(order.length + (elsewhere.length ? 1 : 0), W, H, 40);
    const boxes = new Map();
    let width = 0, height = 0;
    order.forEach((n, i) => {
      const p = at(i);
      const box = { x: p.x, y: p.y, w: W, h: H };
      boxes.set(n, box);
      width = Math.max(width, box.x + W);
      height = Math.max(height, box.y + H);
      const host = n.stations.some(([cpu]) => cpu === data.host);
      node(layers.nodes, n.id, box, n.kind + (host ? ' host' : ''),
           [title(n), answer(n), host ? 'host station' : ''], title(n) + ': ' + answer(n),
           () => { location.hash = n.id; });
    });
    if (elsewhere.length) {
      const p = at(order.length);
      const box = { x: p.x, y: p.y, w: W, h: H };
      width = Math.max(width, box.x + W);
      height = Math.max(height, box.y + H);
      node(layers.nodes, 'elsewhere', box, 'other', ['Listed on no network', plural(elsewhere.length, 'CPU')],
           'CPUs that no network lists', () => { location.hash = 'elsewhere'; });
    }
    const shared = new Map();
    for (const list of listedIn.values()) {
      for (let i = 0; i < list.length; ++i) {
        for (let k = i + 1; k < list.length; ++k) {
          const key = list[i].id + ' ' + list[k].id;
          shared.set(key, (shared.get(key) || { a: list[i], b: list[k], n: 0 }));
          shared.get(key).n += 1;
        }
      }
    }
    for (const { a, b, n } of shared.values()) edge(layers.edges, boxes.get(a), boxes.get(b), 'shared', String(n));
    finish(width, height);
  }

  // One network: its listed stations, each a CPU with the unit the library
  // lists, in the library's order; relay edges between them.
  function drawNetwork(n) {
    const layers = clear();
    heading.textContent = title(n) + ': ' + answer(n);
    back.hidden = false;
    const cpus = n.stations.map(([cpu, unit]) => ({ cpu, unit }));
    drawCpus(layers, cpus, n.kind);
    const listedUnits = new Set(n.stations.map(([, u]) => u));
    const unlisted = n.units.filter(u => !listedUnits.has(u)).length;
    if (unlisted) heading.textContent += ' · ' + plural(unlisted, 'unit') + ' of it not listed by the library';
  }

  function drawElsewhere() {
    const layers = clear();
    heading.textContent = plural(elsewhere.length, 'CPU') + ' listed on no network';
    back.hidden = false;
    drawCpus(layers, elsewhere.map(cpu => ({ cpu, unit: null })), 'other');
  }

  function drawCpus(layers, cpus, kind) {
    const W = 150, H = 58;
    const at = grid(cpus.length, W, H, 24);
    let width = 0, height = 0;
    const boxOfCpu = new Map();
    cpus.forEach(({ cpu, unit }, i) => {
      const p = at(i);
      const box = { x: p.x, y: p.y, w: W, h: H };
      boxOfCpu.set(cpu, box);
      width = Math.max(width, box.x + W);
      height = Math.max(height, box.y + H);
      const u = unit === null ? null : unitOf.get(unit);
      const third = u ? 'unit ' + unit + ' · st ' + u[U.st] : plural((unitsOfCpu.get(cpu) || []).length, 'unit');
      const host = cpu === data.host;
      node(layers.nodes, 'cpu ' + cpu, box, 'cpu ' + kind + (host ? ' host' : ''),
           ['CPU ' + cpu + (host ? ' (host)' : ''), cpuType(cpu), third], 'CPU ' + cpu + ' ' + cpuType(cpu),
           () => select(cpu, unit));
    });
    // A relay edge runs from the CPU that carries the relay unit.
    for (const { cpu } of cpus) {
      const relayUnit = (stationOf.get(cpu) || [])[S.relay];
      const via = unitOf.get(relayUnit);
      if (!via || !boxOfCpu.has(via[U.cpu]) || via[U.cpu] === cpu) continue;
      edge(layers.edges, boxOfCpu.get(via[U.cpu]), boxOfCpu.get(cpu), 'relay');
    }
    finish(width, height);
  }

  // The record of a CPU: its Station row, its units, where it is listed,
  // what it is relayed through and relays, and the commands that show them.
  function table(name, row) {
    const t = html('table');
    const caption = html('caption', {}, name);
    t.append(caption);
    data.fields[name].forEach(([field, type], i) => {
      const tr = html('tr');
      tr.append(html('th', {}, field), html('td', { class: 'type' }, type), html('td', {}, row[i]));
      t.append(tr);
    });
    return t;
  }
  function command(text) {
    return html('code', {}, text);
  }
  function link(text, hash) {
    const a = html('a', { href: '#' + hash }, text);
    return a;
  }
  function closeRecord() {
    record.hidden = true;
    record.replaceChildren();
  }
  function select(cpu, unit) {
    const view = currentView();
    location.hash = (view && view !== 'cpu' ? view + '&' : '') + 'cpu=' + cpu + (unit ? '&unit=' + unit : '');
  }
  function showRecord(cpu, unit) {
    record.replaceChildren();
    record.hidden = false;
    const close = html('button', { type: 'button', class: 'close', title: 'Close (Esc)' }, '\u00d7');
    close.addEventListener('click', closeRecord);
    const station = stationOf.get(cpu);
    record.append(close, html('h2', {}, 'CPU ' + cpu + (cpu === data.host ? ' (host station)' : '')));
    if (!station) {
      record.append(html('p', {}, 'No Station row.'));
      return;
    }
    record.append(table('Station', station), command('netdb show DIR Station --cpu ' + cpu));
    const listed = listedIn.get(cpu) || [];
    const where = html('p', {}, listed.length ? 'Listed on: ' : 'Listed on no network.');
    listed.forEach((n, i) => { if (i) where.append(', '); where.append(link(title(n), n.id + '&cpu=' + cpu)); });
    record.append(where);
    const via = unitOf.get(station[S.relay]);
    if (via) {
      const p = html('p', {}, 'Relayed through unit ' + via[U.unit] + ' of ');
      p.append(link('CPU ' + via[U.cpu], 'cpu=' + via[U.cpu]));
      record.append(p);
    }
    const units = unitsOfCpu.get(cpu) || [];
    for (const u of [...units].sort((a, b) => (a[U.unit] === unit ? -1 : 0) - (b[U.unit] === unit ? -1 : 0))) {
      const t = table('Unit', u);
      if (u[U.unit] === unit) t.classList.add('chosen');
      record.append(t);
      const through = relayed.get(u[U.unit]);
      if (through && through.length) {
        record.append(html('p', {}, 'Relays ' + plural(through.length, 'CPU') + ': ' + through.slice(0, 20).join(', ') +
                                    (through.length > 20 ? ', \u2026' : '')),
                      command('netdb relay DIR ' + u[U.unit]));
      }
    }
    if (units.length) record.append(command('netdb show DIR Unit --cpu ' + cpu));
    for (const n of listed) {
      record.append(command('netdb ' + n.kind + ' DIR stations ' + n.asked));
    }
  }

  // Search: CPUs by identifier or type name, units by identifier.
  const matches = new Set();
  function runSearch() {
    const q = search.value.trim().toLowerCase();
    matches.clear();
    results.replaceChildren();
    if (!q) { highlight(); return; }
    const found = [];
    for (const s of data.stations) {
      const cpu = s[S.cpu];
      if (String(cpu) === q || String(s[S.type]).toLowerCase().includes(q)) {
        matches.add('cpu ' + cpu);
        found.push(['CPU ' + cpu + ' ' + s[S.type], 'cpu=' + cpu]);
      }
    }
    for (const u of data.units) {
      if (String(u[U.unit]) === q) {
        matches.add('cpu ' + u[U.cpu]);
        found.push(['unit ' + u[U.unit] + ' of CPU ' + u[U.cpu], 'cpu=' + u[U.cpu] + '&unit=' + u[U.unit]]);
      }
    }
    for (const n of nets) {
      if (title(n).toLowerCase().includes(q) || n.id === q) {
        matches.add(n.id);
        found.push([title(n), n.id]);
      }
    }
    for (const [text, hash] of found.slice(0, 50)) {
      const li = html('li');
      li.append(link(text, hash));
      results.append(li);
    }
    if (found.length > 50) results.append(html('li', {}, (found.length - 50) + ' more'));
    if (!found.length) results.append(html('li', {}, 'nothing found'));
    highlight(true);
  }
  function highlight(move) {
    let box = null;
    for (const [key, { g, box: b }] of nodeAt) {
      const on = matches.has(key);
      g.classList.toggle('match', on);
      if (!on) continue;
      box = box ? { x: Math.min(box.x, b.x), y: Math.min(box.y, b.y), r: Math.max(box.r, b.x + b.w),
                    b: Math.max(box.b, b.y + b.h) } : { x: b.x, y: b.y, r: b.x + b.w, b: b.y + b.h };
    }
    // The view moves only when a match lies outside it.
    if (!move || !box || (box.x >= view.x && box.y >= view.y && box.r <= view.x + view.w &&
                          box.b <= view.y + view.h)) return;
    const w = Math.max(box.r - box.x, 400), h = Math.max(box.b - box.y, 300);
    fitTo({ x: (box.x + box.r - w) / 2, y: (box.y + box.b - h) / 2, w, h });
  }
  let searchTimer = 0;
  search.addEventListener('input', () => { clearTimeout(searchTimer); searchTimer = setTimeout(runSearch, 120); });
  search.addEventListener('keydown', e => {
    if (e.key !== 'Enter') return;
    runSearch();
    const first = results.querySelector('a');
    if (first) location.hash = first.getAttribute('href').slice(1);
  });
  back.addEventListener('click', () => { location.hash = ''; });

  // The address holds the view: #zenring=3, #cclink=12, #elsewhere, #cpu=70,
  // or a view with a CPU chosen (#zenring=3&cpu=70&unit=281).
  function parseHash() {
    const state = {};
    for (const part of location.hash.slice(1).split('&')) {
      const [k, v] = part.split('=');
      if (k) state[decodeURIComponent(k)] = v === undefined ? '' : decodeURIComponent(v);
    }
    return state;
  }
  function currentView() {
    const s = parseHash();
    if (s.zenring !== undefined) return 'zenring=' + s.zenring;
    if (s.cclink !== undefined) return 'cclink=' + s.cclink;
    if (s.elsewhere !== undefined) return 'elsewhere';
    return s.cpu !== undefined ? 'cpu' : '';
  }
  let drawn = null;
  function route() {
    results.replaceChildren();
    const s = parseHash();
    const cpu = s.cpu === undefined ? null : Number(s.cpu);
    let target = currentView();
    if (target === 'cpu') {
      const listed = listedIn.get(cpu);
      target = listed ? listed[0].id : 'elsewhere';
    }
    const fresh = target !== drawn;
    if (fresh) {
      const n = netById.get(target);
      if (n) drawNetwork(n);
      else if (target === 'elsewhere') drawElsewhere();
      else drawSummary();
      drawn = n || target === 'elsewhere' ? target : '';
    }
    for (const { g } of nodeAt.values()) g.classList.remove('chosen');
    if (cpu === null) {
      closeRecord();
      return;
    }
    const at = nodeAt.get('cpu ' + cpu);
    if (at) {
      at.g.classList.add('chosen');
      // Opened by its address: the view moves to the CPU.
      if (fresh) fitTo({ x: at.box.x - 300, y: at.box.y - 200, w: at.box.w + 600, h: at.box.h + 400 });
    }
    showRecord(cpu, s.unit === undefined ? null : Number(s.unit));
  }

  buildLegend();
  window.addEventListener('hashchange', route);
  window.addEventListener('resize', () => { if (view.fit) fitTo(view.fit); });
  route();
  // Drawn: what the tests wait for and the benchmark times.
  performance.mark('netdb-ready');
  document.body.setAttribute('data-ready', '1');
})();
