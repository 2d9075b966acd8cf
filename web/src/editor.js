// The editor's extensions: CodeMirror with the language's highlighting,
// indentation as the Vim indent file gives it (indent.js), the language
// features of the analysis (language.js), and an accessible name per file.
import { EditorState } from "@codemirror/state";
import { EditorView, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter, drawSelection } from "@codemirror/view";
import { defaultKeymap, history, historyKeymap, indentWithTab } from "@codemirror/commands";
import { bracketMatching, indentService, indentUnit } from "@codemirror/language";
import { searchKeymap, highlightSelectionMatches } from "@codemirror/search";
import { closeBrackets, closeBracketsKeymap, completionKeymap } from "@codemirror/autocomplete";
import { lintGutter } from "@codemirror/lint";
import grammarJson from "../../editors/textmate/mlx.tmLanguage.json";
import { textmateLanguage } from "./textmate.js";
import { mlxIndent } from "./indent.js";
import { languageFeatures } from "./language.js";

const { language, highlighting } = textmateLanguage(grammarJson);

// The column a new or reindented line starts at: the lines above it as Vim
// sees them (on Enter, the line broken at the cursor).
const indentation = indentService.of((context, pos) => {
  const lines = context.state.doc.sliceString(0, pos).split("\n");
  return mlxIndent(lines, context.simulatedBreak === pos ? lines.length : lines.length - 1);
});

// Makes the editor's states. `features` are the names of the analysis and
// how to open a definition (see language.js); `edited(state)` hears every
// change to a project file.
export function editorKit({ names, goTo, edited }) {
  const shared = [
    lineNumbers(),
    highlightActiveLineGutter(),
    history(),
    drawSelection(),
    bracketMatching(),
    closeBrackets(),
    highlightActiveLine(),
    highlightSelectionMatches(),
    lintGutter(),
    language,
    highlighting,
    indentUnit.of("  "),
    indentation,
    languageFeatures(grammarJson, { names, goTo }),
    keymap.of([...closeBracketsKeymap, ...completionKeymap, ...defaultKeymap, ...searchKeymap, ...historyKeymap, indentWithTab]),
  ];
  const listener = EditorView.updateListener.of((update) => {
    if (update.docChanged) edited(update.state);
  });
  return {
    // A project file, named for screen readers by its file name.
    file: (name, text) => EditorState.create({
      doc: text,
      extensions: [shared, listener, EditorView.contentAttributes.of({ "aria-label": `Source file ${name}`, tabindex: "0" })],
    }),
    // A file of the standard library: read-only, never edited.
    library: (label, text) => EditorState.create({
      doc: text,
      extensions: [shared, EditorState.readOnly.of(true), EditorView.editable.of(true),
        EditorView.contentAttributes.of({ "aria-label": `Standard library file ${label} (read-only)`, "aria-readonly": "true", tabindex: "0" })],
    }),
  };
}
