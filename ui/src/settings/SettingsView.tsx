import { useEffect, useLayoutEffect, useRef, useState, type ChangeEvent, type MouseEvent } from 'react';
import { fieldMessage, frenchValidity } from '../components/fieldValidity';
import { InfoTip } from '../components/InfoTip';
import { CheckboxSetting, LabelWithTip } from '../components/SettingRows';
import { TabList, TabPanel, panelId } from '../components/Tabs';
import { StatusLine } from '../components/StatusLine';
import type { PlatformStatus, Preferences } from '../core/types';
import {
  APPLIED_TEXT,
  fontScaleLabel,
  pendingGroups,
  quietHoursSentence,
  recordToSave,
  saveStatusText,
  settingsTabs,
  silenceReasons,
  stageHelp,
  stageLabels,
  type SettingsTabId,
} from './settingsModel';
import { PrivacyNotice } from './PrivacyNotice';

export interface SettingsViewProps {
  preferences: Preferences;
  platform: PlatformStatus | null;
  now: number;
  busy: boolean;
  // Both answer whether the preferences were saved.
  onSave: (preferences: Preferences) => Promise<boolean>;
  onApply: (preferences: Preferences) => Promise<boolean>;
  onAutostart: (enabled: boolean) => void;
  onNotifications: (enabled?: boolean) => void;
  notificationResult: string;
  onPrivacy: (enabled: boolean) => void;
  onQuit: () => void;
}

const TABS_PREFIX = 'settings';
const FORM_ID = 'settings-form';
const STATUS_ID = 'settings-save-status';
const NBSP = '\u00a0';

const DRAFT_NOTE = 'Ces réglages sont pris en compte après « Enregistrer les paramètres ».';
const IMMEDIATE_NOTE = "Ces réglages s'appliquent tout de suite.";

type NumberKey = 'dailyLimit' | 'deadlineLeadMinutes' | 'quietStart' | 'quietEnd';

// An emptied number field (or one the web view cannot read) counts as 0; the field's own
// bounds then refuse it at saving where 0 is not allowed.
const fieldNumber = (event: ChangeEvent<HTMLInputElement>) => {
  const value = Number(event.currentTarget.value);
  return Number.isNaN(value) ? 0 : value;
};

export function SettingsView({
  preferences,
  platform,
  now,
  busy,
  onSave,
  onApply,
  onAutostart,
  onNotifications,
  notificationResult,
  onPrivacy,
  onQuit,
}: SettingsViewProps) {
  const [draft, setDraft] = useState<Preferences | null>(null);
  const [savedFlag, setSavedFlag] = useState(false);
  const [noticeOpen, setNoticeOpen] = useState(false);
  const [applied, setApplied] = useState('');
  const [tab, setTab] = useState<SettingsTabId>('display');
  const formRef = useRef<HTMLFormElement>(null);
  const savedRef = useRef(preferences);
  useLayoutEffect(() => {
    savedRef.current = preferences;
  }, [preferences]);

  const shown = draft ?? preferences;
  const pending = pendingGroups(draft, preferences);
  const dirty = pending.length > 0;
  const inert = busy || !dirty;

  const edit = <K extends keyof Preferences>(key: K, value: Preferences[K]) => {
    setSavedFlag(false);
    setDraft((current) => ({ ...(current ?? savedRef.current), [key]: value }));
  };

  const editNumber = (key: NumberKey) => (event: ChangeEvent<HTMLInputElement>) => edit(key, fieldNumber(event));

  const editStage = (index: number) => (event: ChangeEvent<HTMLInputElement>) => {
    const minutes = [...shown.reminderMinutes];
    minutes[index] = fieldNumber(event);
    edit('reminderMinutes', minutes);
  };

  // The web view checks the fields' bounds before submitting; a failing field may sit in a
  // hidden tab, so that tab is brought to the front.
  useEffect(() => {
    const form = formRef.current;
    if (!form) return;
    const onInvalid = (event: Event) => {
      const field = event.target as HTMLInputElement;
      // The bubble is drawn after this event: its text is ours, in French, whatever the locale.
      field.setCustomValidity(fieldMessage(field));
      const panel = field.closest('[role="tabpanel"]');
      const owner = settingsTabs.find((candidate) => panelId(TABS_PREFIX, candidate.id) === panel?.id);
      if (owner) setTab(owner.id);
    };
    form.addEventListener('invalid', onInvalid, true);
    return () => form.removeEventListener('invalid', onInvalid, true);
  }, []);

  // Every value shown may have changed its field's message.
  useEffect(() => {
    if (formRef.current) frenchValidity(formRef.current);
  });

  const onSaveClick = (event: MouseEvent<HTMLButtonElement>) => {
    if (!inert) return;
    // A press of the inert button is ignored outright; Enter in a field (the web view's
    // click on the form's button) still goes through the checks and then sends nothing.
    if (event.detail > 0 || document.activeElement === event.currentTarget) event.preventDefault();
  };

  const submit = async () => {
    if (inert || !draft) return;
    const ok = await onSave(recordToSave(draft, savedRef.current));
    if (ok) setDraft(null);
    setSavedFlag(ok);
  };

  // A pending draft is neither sent nor lost; it follows the option so it never undoes it.
  const applyOption = async (key: 'keepReminderBanner' | 'optionalWindow', value: boolean) => {
    setApplied('');
    const ok = await onApply({ ...savedRef.current, [key]: value });
    if (!ok) return;
    setDraft((current) => (current ? { ...current, [key]: value } : current));
    setApplied(APPLIED_TEXT);
  };

  const reasons = silenceReasons(preferences, now);
  const showQuit = platform !== null && !platform.trayAvailable;

  return (
    <>
      <TabList
        idPrefix={TABS_PREFIX}
        label="Catégories de paramètres"
        tabs={settingsTabs}
        selected={tab}
        onSelect={(id) => setTab(id as SettingsTabId)}
      />
      <form
        id={FORM_ID}
        ref={formRef}
        className="settings-form"
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <TabPanel idPrefix={TABS_PREFIX} id="display" selected={tab}>
          <p className="muted">{DRAFT_NOTE}</p>
          <section className="settings-section">
            <h2>Affichage</h2>
            <LabelWithTip
              id="setting-theme"
              label="Thème"
              help="« Clair » : fond crème, boutons vert foncé. « Sombre » : fond anthracite, boutons vert clair. « Suivre le système » choisit Clair ou Sombre selon le réglage de ton ordinateur. « Très calme » : fond vert forêt. Il coupe aussi le son, les notifications et la fenêtre de rappel, comme le mode calme (onglet Rappels)."
            />
            <select
              id="setting-theme"
              aria-describedby="setting-theme-help"
              value={shown.theme}
              onChange={(event) => edit('theme', event.currentTarget.value)}
            >
              <option value="system">Suivre le système</option>
              <option value="light">Clair</option>
              <option value="dark">Sombre</option>
              <option value="calm">Très calme (sans notifications)</option>
            </select>
            {shown.theme === 'calm' && (
              <p className="field-help">
                Très calme coupe le son, les notifications et la fenêtre de rappel. Les rappels restent visibles dans
                Vantoli.
              </p>
            )}
            <label htmlFor="setting-font">{fontScaleLabel(shown.fontScale)}</label>
            <input
              id="setting-font"
              type="range"
              min={1}
              max={1.5}
              step={0.05}
              aria-describedby="font-scale-help"
              value={shown.fontScale}
              onChange={(event) => edit('fontScale', Number(event.currentTarget.value))}
            />
            <p id="font-scale-help" className="field-help">
              Avec un grand texte, la barre de gauche s'élargit ; dans une fenêtre étroite, la navigation passe en haut,
              sur une ligne qui défile.
            </p>
            <CheckboxSetting
              id="dyslexia-font"
              label="Police à lettres espacées"
              checked={shown.dyslexiaFont}
              onChange={(checked) => edit('dyslexiaFont', checked)}
              help="Police locale sans empattement, avec plus d'espace entre les lettres. Rien n'est téléchargé."
            />
          </section>
        </TabPanel>

        <TabPanel idPrefix={TABS_PREFIX} id="reminders" selected={tab}>
          <p className="muted">{DRAFT_NOTE}</p>
          <section className="settings-section">
            <h2>Rappels</h2>
            <CheckboxSetting
              id="reminders-enabled"
              label="Activer les rappels"
              checked={shown.remindersEnabled}
              onChange={(checked) => edit('remindersEnabled', checked)}
              help="Rappels de la tâche en cours quand tu n'as pas interagi avec elle dans Vantoli, et rappels d'échéance. Vantoli ne surveille pas le reste de l'ordinateur. Les rappels fonctionnent tant que Vantoli reste ouvert, même en arrière-plan."
            />
            <CheckboxSetting
              id="calm-mode"
              label="Mode calme : sans son ni fenêtre"
              checked={shown.calmMode}
              onChange={(checked) => edit('calmMode', checked)}
              help="Pas de son, de notification ni de fenêtre. Les rappels restent visibles dans Vantoli (« Un rappel disponible ») et par l'icône de la zone de notification quand elle existe. Le thème Très calme (onglet Affichage) a le même effet. Vantoli ne détecte pas « Ne pas déranger » ni le plein écran : utilise ce mode ou l'hyperfocus pour être tranquille."
            />
            <fieldset>
              <legend>Délais entre les rappels, en minutes</legend>
              <div className="form-grid">
                {shown.reminderMinutes.map((minutes, index) => (
                  <div key={index}>
                    <LabelWithTip
                      id={`stage-${index}`}
                      label={`${stageLabels[Math.min(index, stageLabels.length - 1)]} (minutes)`}
                      help={stageHelp(index, minutes)}
                    />
                    <input
                      id={`stage-${index}`}
                      type="number"
                      required
                      min={1}
                      max={240}
                      step={1}
                      aria-describedby={`stage-${index}-help`}
                      value={minutes}
                      onChange={editStage(index)}
                    />
                  </div>
                ))}
              </div>
            </fieldset>
            <div className="form-grid">
              <div>
                <LabelWithTip
                  id="daily-limit"
                  label="Maximum par jour"
                  help="Nombre de rappels au plus par jour, toutes tâches confondues."
                />
                <input
                  id="daily-limit"
                  type="number"
                  required
                  min={1}
                  max={100}
                  step={1}
                  aria-describedby="daily-limit-help"
                  value={shown.dailyLimit}
                  onChange={editNumber('dailyLimit')}
                />
              </div>
              <div>
                <LabelWithTip
                  id="deadline-lead"
                  label="Rappel avant une échéance (minutes)"
                  help="Nombre de minutes entre le rappel et la date limite d'une tâche. 0 : rappel à l'heure de la date limite."
                />
                <input
                  id="deadline-lead"
                  type="number"
                  required
                  min={0}
                  max={10080}
                  step={1}
                  aria-describedby="deadline-lead-help"
                  value={shown.deadlineLeadMinutes}
                  onChange={editNumber('deadlineLeadMinutes')}
                />
              </div>
            </div>
            <fieldset aria-describedby="quiet-hours-help">
              <legend className="setting-row">
                Horaires de silence (heure locale)
                <InfoTip id="quiet-hours-help" label="Horaires de silence">
                  Aucun nouveau rappel ni notification pendant cette plage, même dans Vantoli. Une tâche restée en
                  cours, ou une échéance tombée pendant la plage, est rappelée à la fin de la plage. Deux heures
                  identiques la désactivent.
                </InfoTip>
              </legend>
              <div className="form-grid">
                <div>
                  <label htmlFor="quiet-start">De (heure)</label>
                  <input
                    id="quiet-start"
                    type="number"
                    required
                    min={0}
                    max={23}
                    step={1}
                    aria-describedby="quiet-hours-help"
                    value={shown.quietStart}
                    onChange={editNumber('quietStart')}
                  />
                </div>
                <div>
                  <label htmlFor="quiet-end">À (heure)</label>
                  <input
                    id="quiet-end"
                    type="number"
                    required
                    min={0}
                    max={23}
                    step={1}
                    aria-describedby="quiet-hours-help"
                    value={shown.quietEnd}
                    onChange={editNumber('quietEnd')}
                  />
                </div>
              </div>
            </fieldset>
          </section>
        </TabPanel>

        <TabPanel idPrefix={TABS_PREFIX} id="notifications" selected={tab}>
          <p className="muted">
            {IMMEDIATE_NOTE} Le mode calme (onglet Rappels) et le thème Très calme (onglet Affichage) coupent toutes les
            notifications. {quietHoursSentence(preferences)}
          </p>
          {reasons.length > 0 && (
            <p className="field-help">{`Aucune notification n'est envoyée pour l'instant : ${reasons.join(' ; ')}.`}</p>
          )}
          <section className="settings-section">
            <h2>Notifications</h2>
            <CheckboxSetting
              id="system-notifications"
              label="Notifications système (facultatives)"
              checked={preferences.notificationsEnabled}
              disabled={busy}
              onChange={(checked) => {
                setApplied('');
                onNotifications(checked);
              }}
              help="Affiche les rappels dans les notifications de l'ordinateur. Parfois aucune autorisation n'est demandée : si rien n'apparaît, vérifie les notifications de Vantoli dans les réglages du système. Si tu les désactives, les rappels restent dans Vantoli."
            />
            <p className="field-help">
              Les titres de tes tâches peuvent apparaître sur l'écran verrouillé, sauf si tu les masques.
            </p>
            <CheckboxSetting
              id="privacy-mode"
              label="Masquer les titres dans les notifications système"
              checked={preferences.privacyMode}
              disabled={busy}
              onChange={(checked) => {
                setApplied('');
                onPrivacy(checked);
              }}
              help="Le titre de la tâche n'apparaît plus dans les prochaines notifications, ni sur l'écran verrouillé. Elles deviennent simples, sans boutons."
            />
            <CheckboxSetting
              id="keep-banner"
              label="Garder la notification Windows affichée jusqu'à ma réponse"
              checked={preferences.keepReminderBanner}
              disabled={busy}
              onChange={(checked) => void applyOption('keepReminderBanner', checked)}
              help="Sous Windows, à partir du deuxième rappel, la notification propose Toujours dessus (20 minutes), Pause et Terminée. Pour la fermer sans changer ta tâche, utilise son bouton Fermer (la croix en haut à droite, visible au survol) : le rappel est aussi fermé dans Vantoli. Cochée, elle reste à l'écran jusqu'à ta réponse ; décochée, elle s'efface seule. Une action sur ta tâche dans Vantoli la retire."
            />
            <CheckboxSetting
              id="optional-window"
              label="Autoriser une fenêtre discrète au troisième rappel"
              checked={preferences.optionalWindow}
              disabled={busy}
              onChange={(checked) => void applyOption('optionalWindow', checked)}
              help="Au troisième rappel, une petite fenêtre remplace la notification, même si les notifications système sont désactivées. Elle ne s'ouvre pas en mode calme (onglet Rappels), avec le thème Très calme (onglet Affichage), ni quand les titres sont masqués. Elle est prévue pour ne pas interrompre ta saisie, ce qui reste à vérifier sur ton ordinateur."
            />
            <StatusLine text={notificationResult} />
            {applied !== '' && <p className="field-help">{applied}</p>}
            <dl className="capabilities">
              <dt>État des notifications système</dt>
              <dd>{platform?.notifications || 'État indisponible. Les rappels restent accessibles dans Vantoli.'}</dd>
            </dl>
          </section>
        </TabPanel>

        <TabPanel idPrefix={TABS_PREFIX} id="startup" selected={tab}>
          <p className="muted">{IMMEDIATE_NOTE}</p>
          <section className="settings-section">
            <h2>Démarrage et raccourcis</h2>
            <CheckboxSetting
              id="autostart"
              label="Lancer Vantoli à l'ouverture de session"
              checked={platform?.autostartEnabled ?? false}
              disabled={busy || platform === null}
              onChange={onAutostart}
              help="Vantoli démarre discrètement à l'ouverture de ta session. Le démarrage du système n'est modifié qu'après ton choix."
            />
            {platform === null && (
              <p className="muted">
                Cette case est inactive tant que Vantoli n'a pas pu lire l'état du démarrage de ta session.
              </p>
            )}
            <dl className="capabilities">
              <dt>Zone de notification</dt>
              <dd>{platform?.trayAvailable ? 'Disponible' : 'Utilise la fenêtre principale'}</dd>
              {platform?.trayAvailable && (
                <>
                  <dt>Quitter Vantoli</dt>
                  <dd>
                    {`Clic droit sur l'icône de Vantoli près de l'horloge (sous Windows, elle peut être cachée derrière la flèche ^), puis «${NBSP}Quitter Vantoli${NBSP}». Au clavier sous Windows : Windows + B ; si l'icône est cachée, Entrée sur la flèche ^ ; puis les flèches jusqu'à l'icône et la touche Menu (ou Maj + F10).`}
                  </dd>
                </>
              )}
              <dt>Raccourci global</dt>
              <dd>
                {platform?.shortcutAvailable
                  ? 'Ctrl / ⌘ + Maj + Espace, même hors de Vantoli'
                  : 'Indisponible ici. Utilise Ctrl / ⌘ + N dans Vantoli'}
              </dd>
            </dl>
          </section>
        </TabPanel>

        <TabPanel idPrefix={TABS_PREFIX} id="data" selected={tab}>
          <p className="muted">Rien à régler ici : ce que Vantoli garde et comment le récupérer.</p>
          <section className="settings-section">
            <h2>Tes données restent ici</h2>
            <p>
              Aucun compte, aucune publicité, aucune télémétrie. Les tâches sont enregistrées localement sur cet
              ordinateur, sans chiffrement par Vantoli.
            </p>
            <details onToggle={(event) => setNoticeOpen(event.currentTarget.open)}>
              {/* Named as an expandable button: WebKit gives a summary no role of its own. */}
              <summary role="button" aria-expanded={noticeOpen}>
                Lire la notice de confidentialité et les options de récupération
              </summary>
              <PrivacyNotice dataDir={platform?.dataDir ?? ''} />
            </details>
          </section>
        </TabPanel>
      </form>

      <div className="save-row">
        <button
          type="submit"
          form={FORM_ID}
          className={dirty && !busy ? 'primary' : undefined}
          aria-disabled={inert ? 'true' : undefined}
          aria-describedby={STATUS_ID}
          onClick={onSaveClick}
        >
          Enregistrer les paramètres
        </button>
        <StatusLine id={STATUS_ID} className={dirty ? 'unsaved' : undefined} text={saveStatusText(busy, pending, savedFlag)} />
      </div>

      {showQuit && (
        <div className="setting-row">
          <button
            type="button"
            aria-disabled={busy ? 'true' : undefined}
            aria-describedby="quit-help"
            onClick={() => {
              if (!busy) onQuit();
            }}
          >
            Quitter Vantoli
          </button>
          <InfoTip id="quit-help" label="Quitter Vantoli">
            Ferme complètement Vantoli et arrête les rappels jusqu'à la prochaine ouverture.
          </InfoTip>
        </div>
      )}
    </>
  );
}
