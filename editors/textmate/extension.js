// The morlix extension: highlighting comes from the grammar alone; this
// starts the language server (`morlix lsp`) for diagnostics, navigation,
// completion and rename. Without the server the extension still colours,
// and says once why the rest is missing.
'use strict';

const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;
let trace;

// The channel the protocol's messages go to when morlix.trace.server asks.
function traceChannel() {
  if (!trace) trace = vscode.window.createOutputChannel('morlix language server trace');
  return trace;
}

async function start(context) {
  const settings = vscode.workspace.getConfiguration('morlix.server');
  if (!settings.get('enabled', true)) return;
  const command = settings.get('path', 'morlix');
  const args = settings.get('arguments', ['lsp']);
  const serverOptions = { run: { command, args }, debug: { command, args } };
  const clientOptions = {
    // Files and unsaved buffers only: a diff view's git: document is not a game.
    documentSelector: [
      { scheme: 'file', language: 'mlx' },
      { scheme: 'untitled', language: 'mlx' },
    ],
    traceOutputChannel: traceChannel(),
    synchronize: {
      // Included files and the project file change the games on disk.
      fileEvents: vscode.workspace.createFileSystemWatcher('**/{*.mlx,morlix.json}'),
    },
  };
  client = new LanguageClient('morlix', 'morlix language server', serverOptions, clientOptions);
  try {
    await client.start();
  } catch (error) {
    client = undefined;
    vscode.window.showWarningMessage(
      `morlix: the language server could not be started (${command} ${args.join(' ')}): ` +
        `${error.message}. Highlighting still works; set "morlix.server.path" to the morlix ` +
        'program for diagnostics and navigation.');
  }
}

async function activate(context) {
  await start(context);
  context.subscriptions.push(
    vscode.commands.registerCommand('morlix.restartServer', async () => {
      if (client) await client.stop();
      client = undefined;
      await start(context);
      if (client) vscode.window.showInformationMessage('morlix: the language server restarted');
    }),
    vscode.commands.registerCommand('morlix.showOutput', () => {
      if (client) client.outputChannel.show(true);
      else vscode.window.showInformationMessage('morlix: the language server is not running');
    }),
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      if (!event.affectsConfiguration('morlix.server')) return;
      if (client) await client.stop();
      client = undefined;
      await start(context);
    }));
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
