// The page around the compiled program: a console pane that the dialogue writes
// to and reads typed answers from, the sketch of a result, and the list panel.
/* global Module, HEAPU8, HEAPF64, ccall, _malloc, _free, _naroze_sketch, _naroze_run_batch, _naroze_run_sheets,
   _naroze_batch_output, _naroze_batch_output_size, _naroze_batch_errors, _naroze_batch_errors_size */

var narozePage = (function () {
  'use strict';
  var byId = function (id) { return document.getElementById(id); };
  var pane = byId('console');
  var answer = byId('answer');

  var output = '';   // every byte of standard output, as character codes 0 to 255
  var report = '';   // the failure report's bytes
  var status = null; // null while the dialogue runs
  var pending = '';  // typed bytes the dialogue has not read yet
  var typed = '';    // every byte the dialogue read in this run
  var wake = null;   // the waiting read, when there is one
  var decoder = null;
  var timings = { firstPrompt: null, firstPromptPainted: null, answers: [] };
  var answeredAt = null;

  // Bytes as a string of character codes 0 to 255, in slices: one call with
  // every byte as an argument would overflow the stack on a long list.
  function stringOfBytes(array) {
    var text = '';
    for (var i = 0; i < array.length; i += 8192) text += String.fromCharCode.apply(null, array.subarray(i, i + 8192));
    return text;
  }
  function bytesAt(pointer, size) { return stringOfBytes(HEAPU8.subarray(pointer, pointer + size)); }
  function bytesOfString(bytes) {
    var array = new Uint8Array(bytes.length);
    for (var i = 0; i < bytes.length; i++) array[i] = bytes.charCodeAt(i);
    return array;
  }
  // Text as bytes: a string of character codes 0 to 255 is taken byte for byte,
  // any other string as UTF-8.
  function toBytes(text) {
    return /[^\u0000-\u00ff]/.test(text) ? utf8(text) : text;
  }
  function utf8(text) { return stringOfBytes(new TextEncoder().encode(text)); }
  function textOf(bytes) { return new TextDecoder().decode(bytesOfString(bytes)); }
  function shown(pointer, size) {
    return decoder.decode(HEAPU8.slice(pointer, pointer + size), { stream: true }).replace(/\r\n/g, '\n');
  }
  function append(text, className) {
    var node;
    if (className) {
      node = document.createElement('span');
      node.className = className;
      node.textContent = text;
    } else {
      node = document.createTextNode(text);
    }
    pane.appendChild(node);
    pane.scrollTop = pane.scrollHeight;
  }

  function write(pointer, size) {
    output += bytesAt(pointer, size);
    append(shown(pointer, size));
    var now = performance.now();
    if (timings.firstPrompt === null) {
      timings.firstPrompt = now;
      requestAnimationFrame(function () { timings.firstPromptPainted = performance.now(); });
    }
    if (answeredAt !== null) {
      timings.answers.push(now - answeredAt);
      answeredAt = null;
    }
  }
  function writeError(pointer, size) {
    var bytes = bytesAt(pointer, size);
    report += bytes;
    append(textOf(bytes).replace(/\r\n/g, '\n'), 'report');
  }
  function deliver(pointer, size) {
    var n = Math.min(size, pending.length);
    for (var i = 0; i < n; i++) HEAPU8[pointer + i] = pending.charCodeAt(i);
    typed += pending.slice(0, n);
    pending = pending.slice(n);
    return n;
  }
  function read(pointer, size) {
    if (pending.length > 0) return deliver(pointer, size);
    // The result is shown and the dialogue waits for its last Enter: the sketch now.
    if (/Nacisnij Enter/.test(output)) setTimeout(drawSketch);
    return new Promise(function (resolve) {
      wake = function () { resolve(deliver(pointer, size)); };
    });
  }
  // Enter: the typed text and CR LF, echoed below its prompt as a console does.
  function send() {
    if (status !== null) return;
    var text = answer.value;
    answer.value = '';
    append(text, 'echo');
    append('\n');
    pending += utf8(text) + '\r\n';
    answeredAt = performance.now();
    if (wake) {
      var waiting = wake;
      wake = null;
      waiting();
    }
    answer.focus();
  }

  function start() {
    output = report = pending = typed = '';
    status = null;
    wake = null;
    decoder = new TextDecoder();
    pane.textContent = '';
    narozeSketch.clear();
    byId('again').hidden = true;
    answer.disabled = false;
    byId('send').disabled = false;
    answer.focus();
    ccall('naroze_run_dialogue', 'number', [], [], { async: true }).then(finish);
  }
  function finish(code) {
    status = code;
    answer.disabled = true;
    byId('send').disabled = true;
    byId('again').hidden = false;
    if (code === 0) drawSketch();
  }
  function drawSketch() { narozeSketch.draw(sketchNumbers(typed)); }
  function sketchNumbers(bytes) {
    var pointer = withBytes(bytes, _naroze_sketch);
    if (!pointer) return null;
    var n = HEAPF64.subarray(pointer / 8, pointer / 8 + 8);
    return { xA: n[0], yA: n[1], xB: n[2], yB: n[3], known: n[4], knownIsX: n[5] === 1, x: n[6], y: n[7] };
  }
  // The programs' messages in the page's words: Polish, naming the page's boxes
  // where the command line has options. A saved file keeps the program's bytes.
  function fieldWord(n) {
    return n === 1 ? 'pole' : n % 10 > 1 && n % 10 < 5 && (n % 100 < 12 || n % 100 > 14) ? 'pola' : 'pól';
  }
  var polishTexts = [
    [/^naroze-\w+: /, ''],
    [/^ERROR /, 'BŁĄD: '],
    [/Invalid numeric input/, 'błędna liczba'],
    [/a decimal comma: write a point, or use --decimal-comma/,
     'przecinek dziesiętny: wpisz kropkę albo zaznacz „Przecinek dziesiętny”'],
    [/a thousands separator: write the number without it/, 'separator tysięcy: wpisz liczbę bez niego'],
    [/Invalid floating point operation/, 'niedozwolone działanie'],
    [/Floating point overflow/, 'liczba poza zakresem'],
    [/Floating point division by zero/, 'dzielenie przez zero'],
    [/(Extra|Missing) fields: (\d+) fields, (\d+) expected/, function (m, kind, n, e) {
      return 'za ' + (kind === 'Extra' ? 'dużo' : 'mało') + ' pól: ' + n + ', oczekiwano ' + e;
    }],
    [/Missing field (\d+): the record has (\d+) fields?/, function (m, f, n) {
      return 'brak pola ' + f + ': rekord ma ' + n + ' ' + fieldWord(+n);
    }],
    [/Empty field/, 'puste pole'],
    [/Invalid axis/, 'błędna oś'],
    [/Unclosed quote/, 'niezamknięty cudzysłów'],
    [/Text after the closing quote/, 'tekst po cudzysłowie zamykającym'],
    [/ in field /, ' w polu '],
    [/X or Y expected/, 'oczekiwano X albo Y'],
    [/\(empty\)/, '(puste)'],
    [/Odd number of fields: (\d+) fields, pairs expected/, 'nieparzysta liczba pól: $1, oczekiwano par'],
    [/Point/, 'punkt'],
    [/Vertex/, 'wierzchołek'],
    [/Vertices (\d+) and/, 'wierzchołki $1 i'],
    [/A and B/, 'A i B'],
    [/ outside the sheet index/, ' poza podziałem na arkusze'],
    [/X and Y swapped\? X is the northing/, 'zamienione X i Y? X to współrzędna północna'],
    [/PL-1992 coordinates\? The index is PL-2000's/, 'współrzędne PL-1992? Podział jest w PL-2000'],
    [/Y without its zone's digit\? In PL-2000 Y begins with the zone/,
     'Y bez cyfry strefy? W PL-2000 Y zaczyna się od numeru strefy'],
    [/ in different zones \((\d+) and (\d+)\)/, ' w różnych strefach ($1 i $2)'],
    [/ in zone (\d+), the sheet in zone (\d+)/, ' w strefie $1, arkusz w strefie $2'],
    [/Invalid sheet id/, 'błędne godło arkusza'],
    [/cross --sheet takes one segment a record/, 'jeden odcinek w wierszu'],
    [/--decimal-comma cannot be used with ',' as the delimiter/,
     'przecinek nie może być naraz separatorem i przecinkiem dziesiętnym'],
    [/invalid number of decimals '(.*)': 0 to 17/, 'błędna liczba miejsc „$1”: od 0 do 17'],
    [/invalid column list '(.*)': .*/,
     'błędne kolumny „$1”: numery pól od 1 i zakresy po przecinku, np. 2,3 albo 2-7 albo 3-'],
    [/--columns names (\d+) fields?, (\d+) expected/, 'kolumny wskazują pól: $1, oczekiwano $2'],
    [/axis known/, 'oś znana']
  ];
  function polish(text) {
    return polishTexts.reduce(function (t, rule) { return t.replace(rule[0], rule[1]); }, text);
  }
  // A table cell with its text, for the panels.
  function cell(row, tag, text, className) {
    var node = document.createElement(tag);
    node.textContent = text;
    if (className) node.className = className;
    row.appendChild(node);
    return node;
  }
  // Enter in a panel's text fields runs it, as its button does.
  function onEnter(panel, run) {
    panel.addEventListener('keydown', function (event) {
      if (event.key === 'Enter' && /^(text|number)$/.test(event.target.type)) run();
    });
  }
  function withBytes(bytes, use) {
    var pointer = _malloc(Math.max(1, bytes.length));
    for (var i = 0; i < bytes.length; i++) HEAPU8[pointer + i] = bytes.charCodeAt(i);
    try { return use(pointer, bytes.length); } finally { _free(pointer); }
  }

  // The batch tool's command line from the options of the page and of callers.
  function batchArguments(options) {
    var args = [];
    options = options || {};
    if (options.delimiter !== undefined && options.delimiter !== null && options.delimiter !== '') {
      args.push('--delimiter', String(options.delimiter));
    }
    if (options.header) args.push('--header');
    if (options.decimalComma) args.push('--decimal-comma');
    if (options.decimals !== undefined && options.decimals !== null && options.decimals !== '') {
      args.push('--decimals', String(options.decimals));
    }
    if (options.echo) args.push('--echo');
    if (options.columns !== undefined && options.columns !== null && options.columns !== '') {
      args.push('--columns', String(options.columns));
    }
    return args;
  }
  // The exports are called directly: while the dialogue waits for an answer,
  // ccall would hand back a promise.
  function runRecords(run, text, args) {
    var records = toBytes(String(text));
    var block = args.map(function (a) { return toBytes(a) + '\0'; }).join('');
    var result = withBytes(records, function (rp, rn) {
      return withBytes(block, function (ap, an) { return run(rp, rn, ap, an); });
    });
    return {
      output: bytesAt(_naroze_batch_output(), _naroze_batch_output_size()),
      errors: bytesAt(_naroze_batch_errors(), _naroze_batch_errors_size()),
      status: result
    };
  }
  function runBatch(text, options) { return runRecords(_naroze_run_batch, text, batchArguments(options)); }
  // naroze-sheets cross: with options.sheet the part on that sheet, else the
  // sheets at options.scale (1:10000 to 1:500) and the crossings between them.
  function runSheets(text, options) {
    options = options || {};
    var args = ['cross'];
    if (options.sheet !== undefined && options.sheet !== null && options.sheet !== '') {
      args.push('--sheet', String(options.sheet));
    } else {
      args.push('--scale', String(options.scale === undefined ? '' : options.scale));
      if (options.vertexNumbers) args.push('--vertex-numbers');
    }
    return runRecords(_naroze_run_sheets, text, args.concat(batchArguments(options)));
  }
  // Any command of naroze-sheets, for the page's own sketch (frame).
  function runSheetsCommand(args, text) { return runRecords(_naroze_run_sheets, text || '', args); }

  byId('answer-form').addEventListener('submit', function (event) { event.preventDefault(); send(); });
  answer.addEventListener('paste', function (event) {
    var text = (event.clipboardData || window.clipboardData).getData('text');
    var lines = text.split(/\r\n|\r|\n/);
    if (lines.length < 2) return;  // one line: the field takes it as it is
    event.preventDefault();
    var before = answer.value.slice(0, answer.selectionStart), after = answer.value.slice(answer.selectionEnd);
    lines[0] = before + lines[0];
    for (var i = 0; i + 1 < lines.length; i++) {
      answer.value = lines[i];
      send();
    }
    answer.value = lines[lines.length - 1] + after;
  });
  byId('again').addEventListener('click', start);

  window.naroze = {
    output: function () { return output; },
    report: function () { return report; },
    status: function () { return status; },
    waiting: function () { return wake !== null; },
    timings: function () { return JSON.parse(JSON.stringify(timings)); },
    runBatch: runBatch,
    runSheets: runSheets
  };
  Module.onRuntimeInitialized = start;

  return { write: write, writeError: writeError, read: read, runBatch: runBatch, runSheets: runSheets,
           runSheetsCommand: runSheetsCommand, bytesOfString: bytesOfString, stringOfBytes: stringOfBytes,
           textOf: textOf, utf8: utf8, cell: cell, polish: polish, onEnter: onEnter };
})();

// The sketch, north up: X (the northing) upwards, Y (the easting) to the right.
var narozeSketch = (function () {
  'use strict';
  var svgNs = 'http://www.w3.org/2000/svg';
  var figure = document.getElementById('sketch-figure');
  var svg = document.getElementById('sketch');
  var size = 240, margin = 24;

  function element(name, attributes, text) {
    var node = document.createElementNS(svgNs, name);
    for (var key in attributes) node.setAttribute(key, attributes[key]);
    if (text) node.textContent = text;
    svg.appendChild(node);
    return node;
  }
  function clear() {
    svg.textContent = '';
    figure.hidden = true;
  }
  function draw(n) {
    clear();
    if (!n) return;
    var points = [[n.xA, n.yA], [n.xB, n.yB], [n.x, n.y]];
    var east = points.map(function (p) { return p[1]; });
    var north = points.map(function (p) { return p[0]; });
    var minE = Math.min.apply(null, east), maxE = Math.max.apply(null, east);
    var minN = Math.min.apply(null, north), maxN = Math.max.apply(null, north);
    var span = Math.max(maxE - minE, maxN - minN);
    if (!isFinite(span) || !(span > 0)) return;  // beyond what a picture can hold
    var scale = (size - 2 * margin) / span;
    var midE = (minE + maxE) / 2, midN = (minN + maxN) / 2;
    var u = function (p) { return size / 2 + (p[1] - midE) * scale; };
    var v = function (p) { return size / 2 - (p[0] - midN) * scale; };
    var A = points[0], B = points[1], P = points[2];
    if (![A, B, P].every(function (p) { return isFinite(u(p)) && isFinite(v(p)); })) return;

    if (n.knownIsX) {
      element('line', { x1: 0, y1: v(P), x2: size, y2: v(P), 'class': 'frame' });
    } else {
      element('line', { x1: u(P), y1: 0, x2: u(P), y2: size, 'class': 'frame' });
    }
    element('line', { x1: u(A), y1: v(A), x2: u(B), y2: v(B), 'class': 'segment' });
    var dx = B[1] - A[1], dy = B[0] - A[0];
    var t = ((P[1] - A[1]) * dx + (P[0] - A[0]) * dy) / (dx * dx + dy * dy);
    if (t < 0 || t > 1) {
      var from = t < 0 ? A : B;
      element('line', { x1: u(from), y1: v(from), x2: u(P), y2: v(P), 'class': 'extension' });
    }
    [['A', A], ['B', B], ['P', P]].forEach(function (named) {
      var p = named[1];
      element('circle', { cx: u(p), cy: v(p), r: 4, 'class': named[0] === 'P' ? 'found' : 'given' });
      element('text', { x: u(p) + 7, y: v(p) - 7 }, named[0]);
    });
    element('text', { x: 6, y: 16, 'class': 'north' }, '\u2191 X');
    element('text', { x: size - 28, y: size - 6, 'class': 'north' }, 'Y \u2192');
    svg.setAttribute('data-outside', t < 0 || t > 1 ? 'yes' : 'no');
    figure.hidden = false;
  }
  return { clear: clear, draw: draw };
})();

// The list panel: records pasted or picked from a file, the batch tool's options,
// the results as a table and as a file.
(function () {
  'use strict';
  var byId = function (id) { return document.getElementById(id); };
  var records = byId('records');
  var fileBytes = null;  // the picked file, byte for byte, until the text is edited
  var lastOutput = '';

  function options() {
    return {
      delimiter: byId('delimiter').value,
      header: byId('header').checked,
      decimalComma: byId('decimal-comma').checked,
      decimals: byId('decimals').value,
      echo: byId('echo').checked,
      columns: byId('columns').value.trim()
    };
  }
  function lines(bytes) {
    var list = bytes.split('\n');
    if (list.length > 0 && list[list.length - 1] === '') list.pop();
    return list;
  }
  var decode = narozePage.textOf;
  var cell = narozePage.cell;
  function separatorOf(o) { return o.delimiter === '' ? ' ' : o.delimiter === 'tab' ? '\t' : o.delimiter; }
  // The output's lines as the batch tool writes them: a line copied as it is (a blank
  // line, a comment, a row of delimiters only), or a record's fields, a quoted one
  // running to its closing quote, and its error, after the fields that --echo keeps.
  function rowsOf(output, o) {
    var separator = separatorOf(o);
    return lines(output).map(function (line, index) {
      var text = decode(line.replace(/\r$/, ''));
      var header = o.header && index === 0;
      var copied = !header && (/^\s*(#|$)/.test(text) || o.delimiter !== '' && /^[ \t]*$/.test(text.split(separator).join('')));
      return copied ? { text: text, copied: true } : fieldsOf(text, separator, header);
    });
  }
  function fieldsOf(text, separator, header) {
    var fields = [], at = 0, end;
    for (;;) {
      if (!header && text.startsWith('ERROR ', at)) return { fields: fields, error: text.slice(at) };
      if (text[at] === '"') {
        var quote = at + 1;
        while ((quote = text.indexOf('"', quote)) >= 0 && text[quote + 1] === '"') quote += 2;
        // A quote that cannot be read: the rest of the record is one field, as it stands.
        end = quote + 1 === text.length ? -1 : quote >= 0 && text[quote + 1] === separator ? quote + 1
          : text.lastIndexOf(separator + 'ERROR ');
      } else {
        end = text.indexOf(separator, at);
      }
      if (end < 0) return { fields: fields.concat(text.slice(at)), error: null };
      fields.push(text.slice(at, end));
      at = end + 1;
    }
  }
  function show(rows, o) {
    var table = byId('results');
    table.textContent = '';
    var separator = separatorOf(o);
    var width = 0;  // the header's fields: a record's echoed fields, then x and y
    rows.forEach(function (line, index) {
      var row = document.createElement('tr');
      var isHeader = o.header && index === 0;
      var tag = isHeader ? 'th' : 'td';
      cell(row, tag, isHeader ? '' : String(index + 1), 'number');
      if (line.copied) {
        cell(row, 'td', line.text, 'copied').colSpan = 99;
      } else {
        var fields = line.fields;
        if (isHeader) width = fields.length;
        if (o.echo && width > 2) fields = underHeader(fields, width - 2, separator, line.error === null);
        fields.forEach(function (field) { cell(row, tag, field); });
        // A failed record's error where its results would be, in the page's words.
        if (line.error !== null) cell(row, 'td', narozePage.polish(line.error), 'error').colSpan = 99;
      }
      table.appendChild(row);
    });
  }
  // A record echoed with more or fewer fields than the header's: x and y still under
  // theirs, the surplus fields in the last echoed cell, a missing one empty; a failed
  // record's error after its fields, the surplus joined as a computed one's.
  function underHeader(fields, echoed, separator, computed) {
    var results = computed ? fields.slice(-2) : [];
    fields = fields.slice(0, fields.length - results.length);
    if (fields.length > echoed) fields.push(fields.splice(echoed - 1).join(separator));
    while (computed && fields.length < echoed) fields.push('');
    return fields.concat(results);
  }
  function compute() {
    var o = options();
    // Typed or pasted text is text, always sent as UTF-8; only a picked file is bytes.
    var text = fileBytes !== null ? fileBytes : narozePage.utf8(records.value);
    var result = narozePage.runBatch(text, o);
    lastOutput = result.output;
    var rows = rowsOf(result.output, o);
    var summary = byId('list-status');
    if (result.status === 2 && result.output === '') {
      summary.textContent = narozePage.polish(decode(result.errors).trim());
      summary.className = 'error';
    } else {
      var failed = rows.filter(function (r) { return r.error; });
      // A sheet with more fields than a record's six: the columns to take.
      var extra = failed.some(function (r) { return /^ERROR Extra fields/.test(r.error); }) && !o.columns;
      summary.textContent = failed.length === 0 ? 'Wszystkie rekordy policzone.' : 'Rekordy z błędem: ' + failed.length +
        (extra ? '. Wiersze mają więcej pól niż 6: wpisz w „Kolumny” pola xA yA xB yB oś znana, np. 2-7.' : '.');
      summary.className = failed.length === 0 ? '' : 'error';
    }
    summary.setAttribute('data-status', String(result.status));
    byId('save').disabled = result.output === '';
    show(rows, o);
  }
  function save() {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([narozePage.bytesOfString(lastOutput)], { type: 'text/plain' }));
    link.download = 'naroze-wyniki.txt';
    document.body.appendChild(link);
    link.click();
    link.remove();
  }

  records.addEventListener('input', function () { fileBytes = null; byId('file-name').textContent = ''; });
  byId('records-file').addEventListener('change', function (event) {
    var file = event.target.files[0];
    if (!file) return;
    var reader = new FileReader();
    reader.onload = function () {
      var bytes = narozePage.stringOfBytes(new Uint8Array(reader.result));
      fileBytes = bytes;
      records.value = decode(bytes.slice(0, 1 << 16));
      byId('file-name').textContent = file.name;
      compute();
    };
    reader.readAsArrayBuffer(file);
  });
  byId('compute').addEventListener('click', compute);
  narozePage.onEnter(byId('compute').parentNode, compute);
  byId('save').addEventListener('click', save);
})();


// The sheets panel: segment AB and a scale or a sheet id; the sheets that AB
// runs through and the crossings as a table, and a sketch of them, north up.
(function () {
  'use strict';
  var byId = function (id) { return document.getElementById(id); };
  var svgNs = 'http://www.w3.org/2000/svg';
  var size = 240, margin = 16;
  var mostFramesDrawn = 400;

  var cell = narozePage.cell;
  // A row of the table, its first cell a heading; the last cell spans what is left of X and Y, a
  // lone cell the six columns of a line's crossings.
  function row(table, cells, className) {
    var tr = document.createElement('tr');
    cells.forEach(function (text, i) {
      cell(tr, (i === 0 && className !== 'error') || className === 'axes' ? 'th' : 'td', text, className).colSpan =
        cells.length === 1 ? 6 : i > 0 ? Math.max(1, 4 - cells.length) : 1;
    });
    table.appendChild(tr);
  }
  var names = ['xA', 'yA', 'xB', 'yB'];
  function segment() {
    return names.map(function (name) { return byId('sheet-' + name.toLowerCase()).value.trim(); });
  }
  // A coordinate as the page shows it, with a decimal comma or a point.
  function number(text) { return +text.replace(',', '.'); }
  // The frames of the sheets, from the program's own frame command.
  function frames(ids) {
    if (ids.length === 0 || ids.length > mostFramesDrawn) return [];
    var result = narozePage.runSheetsCommand(['frame'].concat(ids));
    return result.output.split('\n').filter(function (l) { return l !== '' && l.indexOf('ERROR') !== 0; })
      .map(function (line) {
        var f = line.split(' ');
        return { id: f[0], south: number(f[2]), west: number(f[3]), north: number(f[4]), east: number(f[5]) };
      });
  }
  function svgElement(svg, name, attributes, text) {
    var node = document.createElementNS(svgNs, name);
    for (var key in attributes) node.setAttribute(key, attributes[key]);
    if (text) node.textContent = text;
    svg.appendChild(node);
    return node;
  }
  // A label's box, from its text's width in the sketch's font: digits and dots.
  function labelBox(x, y, text, em) {
    var width = em * (0.64 * text.replace(/\./g, '').length + 0.32 * (text.split('.').length - 1));
    return [x - width / 2, y - em, x + width / 2, y + 2];
  }
  function overlaps(p, q) { return p[0] < q[2] && q[0] < p[2] && p[1] < q[3] && q[1] < p[3]; }
  // The lines (each its vertices [x, y]) over the frames, the crossings on them and the points named.
  function sketch(lines, sheetFrames, points, named) {
    var svg = byId('sheets-sketch');
    svg.textContent = '';
    var xs = [], ys = [];
    lines.forEach(function (l) { l.forEach(function (p) { xs.push(p[0]); ys.push(p[1]); }); });
    sheetFrames.forEach(function (f) { xs.push(f.south, f.north); ys.push(f.west, f.east); });
    var minX = Math.min.apply(null, xs), maxX = Math.max.apply(null, xs);
    var minY = Math.min.apply(null, ys), maxY = Math.max.apply(null, ys);
    var span = Math.max(maxX - minX, maxY - minY);
    if (!(span > 0) || !isFinite(span)) { byId('sheets-figure').hidden = true; return; }
    var scale = (size - 2 * margin) / span;
    var u = function (y) { return size / 2 + (y - (minY + maxY) / 2) * scale; };
    var v = function (x) { return size / 2 - (x - (minX + maxX) / 2) * scale; };
    // A sheet's id where it fits in its frame and covers no other label (A's, B's and the axes' first):
    // in the frame's middle, else a line below or above it, else not at all.
    var taken = [[0, 0, 36, 20], [size - 32, size - 20, size, size]].concat(named.map(function (n) {
      return labelBox(u(n[1][1]) + 10, v(n[1][0]) - 6, 'AA', 13);
    }));
    sheetFrames.forEach(function (f) {
      svgElement(svg, 'rect', { x: u(f.west), y: v(f.north), width: (f.east - f.west) * scale,
                                height: (f.north - f.south) * scale, 'class': 'sheet', 'data-id': f.id });
      var x = u((f.west + f.east) / 2), middle = v((f.south + f.north) / 2) + 4;
      [0, 14, -14].some(function (shift) {
        var y = middle + shift, box = labelBox(x, y, f.id, 10);
        if (box[2] - box[0] + 4 > (f.east - f.west) * scale || box[1] < v(f.north) || box[3] > v(f.south) ||
            taken.some(function (t) { return overlaps(t, box); })) return false;
        taken.push(box);
        return svgElement(svg, 'text', { x: x, y: y, 'text-anchor': 'middle', 'class': 'sheet-id' }, f.id);
      });
    });
    lines.forEach(function (l) {
      svgElement(svg, 'polyline', { points: l.map(function (p) { return u(p[1]) + ',' + v(p[0]); }).join(' '),
                                    'class': 'segment' });
    });
    points.forEach(function (p) { svgElement(svg, 'circle', { cx: u(p[1]), cy: v(p[0]), r: 3.5, 'class': 'crossing' }); });
    named.forEach(function (n) {
      var p = n[1];
      svgElement(svg, 'circle', { cx: u(p[1]), cy: v(p[0]), r: 4, 'class': 'given' });
      svgElement(svg, 'text', { x: u(p[1]) + 6, y: v(p[0]) - 6 }, n[0]);
    });
    svgElement(svg, 'text', { x: 6, y: 16, 'class': 'north' }, '\u2191 X');
    svgElement(svg, 'text', { x: size - 28, y: size - 6, 'class': 'north' }, 'Y \u2192');
    svg.setAttribute('data-sheets', String(sheetFrames.length));
    svg.setAttribute('data-crossings', String(points.length));
    byId('sheets-figure').hidden = false;
  }
  // WKT's shapes of the types taken, its innermost lists written #: a line; lists of lines (or rings);
  // lists of polygons.
  var lists = '\\(#(,#)*\\)';
  var shapes = { LINESTRING: '#', MULTILINESTRING: lists, POLYGON: lists, MULTIPOLYGON: '\\(' + lists + '(,' + lists + ')*\\)' };
  // A WKT's parts, each its vertices' texts [X, Y] (X the northing, WKT's second ordinate), rings
  // closed; or why not, in Polish.
  function wktParts(text) {
    var m = /^\s*"?\s*([a-z]+?)\s*(zm|z|m)?\s*(\(.*\)|empty)\s*"?\s*$/i.exec(text);
    if (!m) return 'to nie WKT: „' + text.slice(0, 40) + '”';
    var type = m[1].toUpperCase(), body = m[3], shape = shapes[type];
    if (!shape) return type + ': linie i wieloboki tylko jako ' + Object.keys(shapes).join(', ');
    if (/empty/i.test(body)) return type + (/^empty$/i.test(body) ? ' EMPTY' : ' z częścią EMPTY') + ': brak wierzchołków';
    var inner = /\([^()]*\)/g;
    if (!new RegExp('^' + shape + '$').test(body.replace(/\s+/g, '').replace(inner, '#'))) return 'błędny zapis ' + type;
    var parts = [], fault = '';
    body.match(inner).forEach(function (list, part) {
      var vertices = list.slice(1, -1).split(',').map(function (v, k) {
        var o = v.trim().split(/\s+/);
        if (o.length < 2 || o.length > 4) fault = fault || 'część ' + part + ', wierzchołek ' + k + ': „' + v.trim() + '”, ' +
          'oczekiwano 2 do 4 liczb';
        return [o[1], o[0]];
      });
      var first = vertices[0], last = vertices[vertices.length - 1];
      if (type.indexOf('POLYGON') >= 0 && (+first[0] !== +last[0] || +first[1] !== +last[1])) vertices.push(first);
      parts.push(vertices);
    });
    return fault || parts;
  }
  // The box's lines: rows copied from QGIS's table (WKT first, a header line wkt_geom), or one X Y a line.
  function lineRecords(text) {
    var lines = text.split(/\r\n|\r|\n/), records = [], vertices = [];
    if (/^\s*(wkt_geom|"?[a-z]+\s*(zm|z|m)?\s*(\(|empty))/i.test(text)) {
      lines.forEach(function (line, i) {
        if (!/\S/.test(line) || /^wkt_geom\t/.test(line)) return;
        var fields = line.split('\t'), parts = wktParts(fields[0]);
        var given = 'wiersz ' + (i + 1) + (fields.length > 1 ? ': ' + fields.slice(1).join(' ') : '');
        if (typeof parts === 'string') return records.push({ given: given, fault: parts });
        parts.forEach(function (vertices, part) {
          records.push({ given: given, part: part, vertices: vertices });
        });
      });
      return records.length ? records : 'Wklej pod nagłówkiem wkt_geom wiersze obiektów.';
    }
    for (var i = 0; i < lines.length; i++) {
      var pair = lines[i].trim().split(/\s+/);
      if (pair.length === 1 && pair[0] === '') continue;
      if (pair.length !== 2) return 'W wierszu ' + (i + 1) + ' wierzchołka dwie liczby, X Y, np. 5816000 6434000.';
      vertices.push(pair);
    }
    return vertices.length < 2 ? 'Wpisz co najmniej dwa wierzchołki, jeden w wierszu: X Y.' : [{ part: 0, vertices: vertices }];
  }
  // An error of the program for a line's record: a field's number is its vertex's (from 0) and axis.
  function lineError(line) {
    return narozePage.polish(line).replace(/ w polu (\d+)/, function (m, n) {
      return ' w wierzchołku ' + ((n - 1) >> 1) + ' (' + (n % 2 ? 'X' : 'Y') + ')';
    });
  }
  // A line of many vertices, or the parts of the WKT pasted: the program's crossings (cross --scale
  // --vertex-numbers, one record a part) a row each: part, vertex, sheet_from, sheet_to, x, y.
  function computeLine(text, options, status, table) {
    var records = lineRecords(text);
    if (typeof records === 'string') return (status.textContent = records);
    if (options.sheet !== undefined) return (status.textContent = 'Linię wielu wierzchołków pokazuję w skali: wybierz ją.');
    var wkt = records[0].given !== undefined, shown = wkt && options.decimalComma;
    if (wkt) options.decimalComma = false;  // WKT's numbers have a decimal point
    options.vertexNumbers = true;
    var walked = records.filter(function (r) { return r.vertices; });
    var result = narozePage.runSheets(walked.map(function (r) {
      return r.vertices.map(function (v) { return v.join(' '); }).join(' ');
    }).join('\n') + '\n', options);
    var out = narozePage.textOf(result.output).split('\n');
    status.setAttribute('data-status', String(result.status));
    if (result.status === 2) return (status.textContent = narozePage.polish(narozePage.textOf(result.errors).trim()));
    walked.forEach(function (r, i) { r.answer = out[i]; });
    // The line's one record fails as A and B do: in the status alone.
    if (!wkt && out[0].indexOf('ERROR ') === 0) return (status.textContent = 'BŁĄD: ' + lineError(out[0].slice(6)));
    var ids = {}, points = [], lines = [], failed = 0, given;
    var digits = function (t) { return shown ? t.replace('.', ',') : t; };
    row(table, ['Część', 'Wierzch.', 'Z arkusza', 'Na arkusz', 'X', 'Y'], 'axes');
    records.forEach(function (r) {
      if (r.given !== given && wkt) row(table, [(given = r.given)], 'given');
      var answer = r.answer || '';
      if (r.fault || answer.indexOf('ERROR ') === 0) {
        failed++;
        return row(table, ['BŁĄD: ' + (r.fault || (records.length > 1 ? 'część ' + r.part + ': ' : '') +
                                       lineError(answer.slice(6)))], 'error');
      }
      lines.push(r.vertices.map(function (v) { return [number(v[0]), number(v[1])]; }));
      var f = answer.split(' '), from = f[0];
      ids[from] = 1;
      for (var i = 1; i + 3 < f.length; i += 4) {
        row(table, [String(r.part), f[i], from, f[i + 3], digits(f[i + 1]), digits(f[i + 2])]);
        points.push([number(f[i + 1]), number(f[i + 2])]);
        ids[from = f[i + 3]] = 1;
      }
    });
    status.className = failed ? 'error' : '';
    status.textContent = 'Arkusze: ' + Object.keys(ids).length + ', przecięcia ramek: ' + points.length + '.' +
      (failed ? ' Z błędem: ' + failed + '.' : '');
    table.className = 'crossings';
    if (lines.length) sketch(lines, frames(Object.keys(ids)), points, []);
  }
  function compute() {
    var table = byId('sheets-results');
    var status = byId('sheets-status');
    table.textContent = '';
    byId('sheets-figure').hidden = true;
    var ab = segment();
    var bySheet = byId('sheet-scale').value === '';
    var options = bySheet ? { sheet: byId('sheet-id').value.trim() } : { scale: byId('sheet-scale').value };
    options.decimalComma = byId('sheet-comma').checked;
    status.className = 'error';
    status.removeAttribute('data-status');
    table.className = '';
    var box = byId('sheet-vertices').value;
    if (/\S/.test(box)) return computeLine(box, options, status, table);
    var empty = names.filter(function (name, i) { return ab[i] === ''; });
    if (empty.length > 0) {
      status.textContent = 'Wpisz ' + empty.join(', ') + ': współrzędne X i Y punktów A i B, np. 5816000 6434000.';
      return;
    }
    if (bySheet && options.sheet === '') {
      status.textContent = 'Wpisz godło arkusza, np. 6.179.12.20.';
      return;
    }
    // Two numbers in one field would make AB a line of more vertices.
    var split = names.filter(function (name, i) { return /\s/.test(ab[i]); });
    if (split.length > 0) {
      status.textContent = 'W polu ' + split.join(', ') + ' jedna liczba, bez odstępów, np. ' +
        (options.decimalComma ? '5816000,25' : '5816000.25') + '.';
      return;
    }
    var result = narozePage.runSheets(ab.join(' ') + '\n', options);
    var line = narozePage.textOf(result.output).replace(/\n$/, '');
    status.setAttribute('data-status', String(result.status));
    if (result.status === 2 || line.indexOf('ERROR ') === 0 || line === '') {
      status.textContent = narozePage.polish((line || narozePage.textOf(result.errors)).trim())
        .replace(/ w polu ([1-4])\b/, function (m, n) { return ' w polu ' + names[n - 1]; });
      return;
    }
    status.className = '';
    row(table, ['', 'X', 'Y'], 'axes');
    var a = [number(ab[0]), number(ab[1])], b = [number(ab[2]), number(ab[3])];
    var f = line.split(' ');
    if (bySheet) {
      var id = options.sheet;
      if (f[0] === 'OUTSIDE') {
        status.textContent = 'Odcinek AB nie dotyka arkusza.';
        row(table, ['Arkusz', id + ': poza']);
        sketch([[a, b]], frames([id]), [], [['A', a], ['B', b]]);
        return;
      }
      status.textContent = 'Część odcinka AB na arkuszu, z ramką.';
      row(table, ['Od', f[0], f[1]]);
      row(table, ['Do', f[2], f[3]]);
      sketch([[a, b]], frames([id]), [[number(f[0]), number(f[1])], [number(f[2]), number(f[3])]], [['A', a], ['B', b]]);
      return;
    }
    var ids = [], points = [];
    for (var i = 0; i < f.length; i += 3) {
      ids.push(f[i]);
      row(table, ['Arkusz', f[i]], 'sheet-row');
      if (i + 2 < f.length) {
        points.push([number(f[i + 1]), number(f[i + 2])]);
        row(table, ['Przecięcie', f[i + 1], f[i + 2]]);
      }
    }
    status.textContent = 'Arkusze: ' + ids.length + ', przecięcia ramek: ' + points.length + '.';
    sketch([[a, b]], frames(ids), points, [['A', a], ['B', b]]);
  }
  byId('sheet-scale').addEventListener('change', function () {
    byId('sheet-id-label').hidden = byId('sheet-scale').value !== '';
  });
  byId('sheets-compute').addEventListener('click', compute);
  narozePage.onEnter(byId('sheets-compute').parentNode, compute);
})();
