export interface StatusLineProps {
  text: string;
  id?: string;
  className?: string;
}

// A status line that assistive technology hears: WebKit tells it of a status region only when a
// paragraph is added inside, so each new text comes as a new paragraph.
export function StatusLine({ text, id, className }: StatusLineProps) {
  return (
    <div id={id} role="status" className={className}>
      <p key={text}>{text}</p>
    </div>
  );
}
