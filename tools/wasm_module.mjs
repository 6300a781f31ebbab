// What the module tools share: a WebAssembly binary read into its sections,
// its function imports and the byte ranges of its function bodies, as
// offsets in the file (what reports and engines' stack traces give).

export class Reader {
  constructor(bytes, at = 0) {
    this.bytes = bytes;
    this.at = at;
  }

  byte() {
    if (this.at >= this.bytes.length) throw new Error(`module ends inside an entry at byte ${this.at}`);
    return this.bytes[this.at++];
  }

  unsigned() {
    let value = 0;
    let shift = 0;
    for (;;) {
      const byte = this.byte();
      value += (byte & 0x7f) * 2 ** shift;
      shift += 7;
      if ((byte & 0x80) === 0) return value;
    }
  }

  signed() {
    let value = 0n;
    let shift = 0n;
    for (;;) {
      const byte = this.byte();
      value |= BigInt(byte & 0x7f) << shift;
      shift += 7n;
      if ((byte & 0x80) === 0) {
        if (byte & 0x40) value -= 1n << shift;
        return value;
      }
    }
  }

  name() {
    const length = this.unsigned();
    const text = Buffer.from(this.bytes.subarray(this.at, this.at + length)).toString('utf8');
    this.at += length;
    return text;
  }

  skip(count) {
    this.at += count;
  }
}

// The module's sections in order: { id, start, end } with start the first
// byte of the contents, and for custom sections their name.
export function sections(bytes) {
  if (bytes.length < 8 || bytes.readUInt32LE(0) !== 0x6d736100) throw new Error('not a WebAssembly module');
  const reader = new Reader(bytes, 8);
  const found = [];
  while (reader.at < bytes.length) {
    const id = reader.byte();
    const size = reader.unsigned();
    const section = { id, start: reader.at, end: reader.at + size };
    if (id === 0) section.name = reader.name();
    found.push(section);
    reader.at = section.end;
  }
  return found;
}

// The function imports, in index order: { module, name }.
export function functionImports(bytes) {
  const imports = [];
  const section = sections(bytes).find(({ id }) => id === 2);
  if (!section) return imports;
  const reader = new Reader(bytes, section.start);
  for (let count = reader.unsigned(); count > 0; --count) {
    const module = reader.name();
    const name = reader.name();
    const kind = reader.byte();
    if (kind === 0) {
      reader.unsigned();
      imports.push({ module, name });
    } else if (kind === 1) {  // table: reference type, limits
      reader.byte();
      if (reader.unsigned() & 1) reader.unsigned();
      reader.unsigned();
    } else if (kind === 2) {  // memory: limits
      if (reader.unsigned() & 1) reader.unsigned();
      reader.unsigned();
    } else if (kind === 3) {  // global: value type, mutability
      reader.skip(2);
    } else {
      throw new Error(`import of unknown kind ${kind}`);
    }
  }
  return imports;
}

// Each defined function's body: { start, end }, start the byte after its
// size (where its locals begin), in index order after the imports.
export function functionBodies(bytes) {
  const section = sections(bytes).find(({ id }) => id === 10);
  if (!section) return [];
  const reader = new Reader(bytes, section.start);
  const bodies = [];
  for (let count = reader.unsigned(); count > 0; --count) {
    const length = reader.unsigned();
    bodies.push({ start: reader.at, end: reader.at + length });
    reader.at += length;
  }
  return bodies;
}

// The function names of the name section, by function index.
export function functionNames(bytes) {
  const names = new Map();
  const section = sections(bytes).find(({ id, name }) => id === 0 && name === 'name');
  if (!section) return names;
  const reader = new Reader(bytes, section.start);
  reader.name();
  while (reader.at < section.end) {
    const kind = reader.byte();
    const end = reader.unsigned() + reader.at;
    if (kind === 1) {
      for (let count = reader.unsigned(); count > 0; --count) {
        const index = reader.unsigned();
        names.set(index, reader.name());
      }
    }
    reader.at = end;
  }
  return names;
}

// The function index of an exported function, or undefined.
export function exportedFunction(bytes, wanted) {
  const section = sections(bytes).find(({ id }) => id === 7);
  if (!section) return undefined;
  const reader = new Reader(bytes, section.start);
  for (let count = reader.unsigned(); count > 0; --count) {
    const name = reader.name();
    const kind = reader.byte();
    const index = reader.unsigned();
    if (kind === 0 && name === wanted) return index;
  }
  return undefined;
}
