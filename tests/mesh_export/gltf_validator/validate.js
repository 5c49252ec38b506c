// Runs the Khronos glTF validator on one .gltf or .glb file, its external buffers and pictures
// read from the file's folder, and prints the report's counts and its errors and warnings as
// JSON. Exits 1 only when the file cannot be read or validated at all.
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

const file = process.argv[2];
const folder = path.dirname(file);
validator
  .validateBytes(new Uint8Array(fs.readFileSync(file)), {
    uri: path.basename(file),
    externalResourceFunction: (uri) =>
      fs.promises.readFile(path.join(folder, decodeURIComponent(uri))).then((data) => new Uint8Array(data)),
  })
  .then((report) => {
    const issues = report.issues;
    console.log(JSON.stringify({
      errors: issues.numErrors,
      warnings: issues.numWarnings,
      // Severity 0 is an error, 1 a warning.
      messages: issues.messages.filter((m) => m.severity <= 1).map((m) => `${m.code} at ${m.pointer}: ${m.message}`),
    }));
  })
  .catch((error) => {
    console.error(`validate.js: ${file}: ${error}`);
    process.exit(1);
  });
